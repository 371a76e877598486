// The compendium's sub-tabs and what each one shows, kept while the side column is drawn again.
import { session } from '../core/session';

export type CompendiumTab = 'crea' | 'sorts' | 'objets';

export const compendiumView: {
  tab: CompendiumTab;
  search: { sorts: string; objets: string };
  filters: { lvl: string; cls: string; cat: string };
  /** The one card shown open, null when none. */
  openCard: string | null;
} = {
  tab: 'crea',
  search: { sorts: '', objets: '' },
  filters: { lvl: '', cls: '', cat: '' },
  openCard: null,
};

/** Players have no creatures: their sub-tab starts at the spells. */
export function currentCompendiumTab(): CompendiumTab {
  if (session.role === 'player' && compendiumView.tab === 'crea') compendiumView.tab = 'sorts';
  return compendiumView.tab;
}

export function compendiumTabsHtml(): string {
  const tab = currentCompendiumTab();
  const tabs: [CompendiumTab, string][] = [['sorts', 'Sorts'], ['objets', 'Objets']];
  if (session.role !== 'player') tabs.unshift(['crea', 'Créatures']);
  const buttons = tabs.map(([key, label]) => `<button type="button" data-comp="${key}" aria-pressed="${tab === key}">${label}</button>`);
  return `<nav class="compsub" aria-label="Compendium">${buttons.join('')}</nav>`;
}
