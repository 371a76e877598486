// The SRD spells and items, fetched the first time a sub-tab needs them.
import { showToast } from '../core/toast';
import type { SrdItem, SrdSpell } from './srdTypes';

export type SrdFileKey = 'sorts' | 'objets';

export const SRD_DATA: { sorts: SrdSpell[] | null; objets: SrdItem[] | null } = {
  sorts: null,
  objets: null,
};

const pendingLoads: Partial<Record<SrdFileKey, Promise<boolean>>> = {};

/** True once the file is in; false, with a word to the user, when it could not be had. */
async function fetchSrdFile(key: SrdFileKey): Promise<boolean> {
  try {
    const response = await fetch(`/srd/${key}.json`);
    if (!response.ok) throw new Error(String(response.status));
    const records: unknown = await response.json();
    if (!Array.isArray(records)) throw new Error('not a list');
    (SRD_DATA as Record<SrdFileKey, unknown>)[key] = records;
    return true;
  } catch {
    showToast('Compendium indisponible pour le moment');
    return false;
  } finally {
    delete pendingLoads[key];
  }
}

/**
 * The file's load while it is not in, started at the first need and shared until it ends; null once
 * it is in. A failure leaves it unloaded, so the next need tries again.
 */
export function srdFileOnTheWay(key: SrdFileKey): Promise<boolean> | null {
  if (SRD_DATA[key]) return null;
  return (pendingLoads[key] ??= fetchSrdFile(key));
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
