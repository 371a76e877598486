// The SRD spells and items, fetched the first time a sub-tab needs them.
import { showToast } from '../core/toast';
import type { SrdItem, SrdSpell } from './srdTypes';

export type SrdFileKey = 'sorts' | 'objets';

export const SRD_DATA: { sorts: SrdSpell[] | null; objets: SrdItem[] | null } = {
  sorts: null,
  objets: null,
};

const pendingLoads: Partial<Record<SrdFileKey, Promise<void>>> = {};

async function fetchSrdFile(key: SrdFileKey): Promise<void> {
  try {
    const response = await fetch(`/srd/${key}.json`);
    if (!response.ok) throw new Error(String(response.status));
    const records: unknown = await response.json();
    if (!Array.isArray(records)) throw new Error('not a list');
    (SRD_DATA as Record<SrdFileKey, unknown>)[key] = records;
  } catch {
    showToast('Compendium indisponible pour le moment');
  } finally {
    delete pendingLoads[key];
  }
}

/** Loads one file at most once; a failure leaves it unloaded, so the next need tries again. */
export function loadSrdFile(key: SrdFileKey): Promise<void> {
  if (SRD_DATA[key]) return Promise.resolve();
  return (pendingLoads[key] ??= fetchSrdFile(key));
}

/** Runs `then` once the file is in, if it is on its way or still to fetch; not if it fails. */
export function whenSrdFileArrives(key: SrdFileKey, then: () => void): void {
  if (SRD_DATA[key]) return;
  void loadSrdFile(key).then(() => {
    if (SRD_DATA[key]) then();
  });
}

/** Lower case without accents: "Épée" is found by "epee". */
export function foldSearchText(text: unknown): string {
  return String(text ?? '')
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');
}

export function findSrdRecord(id: string): SrdSpell | SrdItem | undefined {
  return SRD_DATA.sorts?.find((s) => s.id === id) ?? SRD_DATA.objets?.find((i) => i.id === id);
}
