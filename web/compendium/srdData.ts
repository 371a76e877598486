// The SRD spells and items, fetched the first time a sub-tab needs them.
import { ui } from '../core/state';
import { routines } from '../core/routines';
import { showToast } from '../core/toast';
import type { SrdItem, SrdSpell } from './srdTypes';

export type SrdFileKey = 'sorts' | 'objets';

export const SRD_DATA: { sorts: SrdSpell[] | null; objets: SrdItem[] | null; loading: Record<SrdFileKey, boolean> } = {
  sorts: null,
  objets: null,
  loading: { sorts: false, objets: false },
};

/** Loads one file at most once; a failure leaves it unloaded, so the next render tries again. */
export async function loadSrdFile(key: SrdFileKey): Promise<void> {
  if (SRD_DATA[key] || SRD_DATA.loading[key]) return;
  SRD_DATA.loading[key] = true;
  try {
    const response = await fetch(`/srd/${key}.json`);
    if (!response.ok) throw new Error(String(response.status));
    const records: unknown = await response.json();
    if (!Array.isArray(records)) throw new Error('not a list');
    (SRD_DATA as Record<SrdFileKey, unknown>)[key] = records;
    if (ui.sideTab === 'beasts') routines.renderSideTab();
  } catch {
    showToast('Compendium indisponible pour le moment');
  } finally {
    SRD_DATA.loading[key] = false;
  }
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
