// The delegated handlers of the Compendium and Journal tabs, bound once on the side column.
import { ui } from '../core/state';
import { queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { routines } from '../core/routines';
import { changeShownInPlace } from '../characters/sideRefresh';
import { beastView, placeBeast, redrawBeastList, removeOwnBeast } from './bestiary';
import { compendiumView, currentCompendiumTab, type CompendiumTab } from './compendiumTabs';
import { redrawCompendiumList } from './compendiumView';
import { addSrdToSheet, equipSrdArmour, showSrdInChat } from './srdToSheet';
import { closeEntry, deleteJournalEntry, journalView, openEntry, renderJournal, saveJournalEntry, setJournalSub } from './journal';
import type { JournalSub } from './journalEntries';
import { addQuestStep, createNotebookEntry, deleteNotebookEntry, onNotebookInput, questNpcView, removeQuestStep, renderNotebook } from './notebook';

/** How long "Ajouté ✓" stays on a creature's reserve button. */
export const ADDED_MARK_MS = 1200;

function onCompendiumClick(target: Element): void {
  const at = (selector: string) => target.closest<HTMLElement>(selector);
  let el: HTMLElement | null;
  if ((el = at('[data-comp]'))) {
    compendiumView.tab = (el.dataset.comp as CompendiumTab) ?? 'sorts';
    compendiumView.openCard = null;
    routines.renderSideTab();
  } else if ((el = at('[data-beastres]'))) {
    placeBeast(el.dataset.beastres ?? '', 0, 0, true);
    const button = queryElement<HTMLElement>(`#side [data-beastres="${CSS.escape(el.dataset.beastres ?? '')}"]`) ?? el;
    button.textContent = 'Ajouté ✓';
    setTimeout(() => (button.textContent = 'Réserve'), ADDED_MARK_MS);
  } else if ((el = at('[data-bdel]'))) removeOwnBeast(el.dataset.bdel ?? '');
  else if ((el = at('[data-ccls]'))) {
    compendiumView.filters.cls = el.dataset.ccls ?? '';
    routines.renderSideTab();
  } else if ((el = at('[data-copen]'))) {
    const id = el.dataset.copen ?? '';
    compendiumView.openCard = compendiumView.openCard === id ? null : id;
    redrawCompendiumList();
  } else if ((el = at('[data-cadd]'))) addSrdToSheet(el.dataset.cadd ?? '');
  else if ((el = at('[data-cequip]'))) equipSrdArmour(el.dataset.cequip ?? '');
  else if ((el = at('[data-cshow]'))) showSrdInChat(el.dataset.cshow ?? '');
}

function onJournalClick(target: Element): void {
  const at = (selector: string) => target.closest<HTMLElement>(selector);
  let el: HTMLElement | null;
  if ((el = at('[data-jsub]'))) return setJournalSub((el.dataset.jsub as JournalSub) ?? 'notes');
  const sub = journalView.sub;
  if (sub === 'quests' || sub === 'npcs') {
    if (at('#ckNew')) createNotebookEntry(sub);
    else if ((el = at('[data-ckopen]'))) {
      questNpcView.open = el.dataset.ckopen ?? null;
      renderNotebook(sub);
    } else if (at('#ckBack')) {
      questNpcView.open = null;
      renderNotebook(sub);
    } else if (at('#ckAddStep')) addQuestStep(sub);
    else if ((el = at('[data-ckdel]'))) removeQuestStep(sub, Number(el.dataset.ckdel));
    else if (at('#ckDel')) void deleteNotebookEntry(sub);
    return;
  }
  if (at('#jNew')) openEntry(null);
  else if ((el = at('[data-jopen]'))) openEntry(el.dataset.jopen ?? null);
  else if (at('#jBack')) {
    closeEntry();
    renderJournal();
  } else if (at('#jSave')) void saveJournalEntry();
  else if (at('#jDel')) void deleteJournalEntry();
}

function onClick(event: MouseEvent): void {
  const target = event.target as Element | null;
  if (!target) return;
  if (ui.sideTab === 'beasts') onCompendiumClick(target);
  else if (ui.sideTab === 'journal') onJournalClick(target);
}

function onInput(event: Event): void {
  const el = event.target as HTMLInputElement;
  if (ui.sideTab === 'journal') {
    if (journalView.sub === 'quests' || journalView.sub === 'npcs') onNotebookInput(journalView.sub, event);
    return;
  }
  if (ui.sideTab !== 'beasts') return;
  const change = event.type === 'change';
  if (el.id === 'beastSearch' && !change) {
    beastView.searchText = el.value;
    redrawBeastList();
  } else if (el.id === 'beastFp' && change) {
    beastView.fpFilter = el.value;
    redrawBeastList();
  } else if (el.id === 'beastRand' && change) {
    const rolled = el.checked;
    changeShownInPlace(() =>
      changeTable({ settings: true }, (table) => {
        table.beastRand = rolled;
      }),
    );
  } else if (el.id === 'compSearch' && !change) {
    const tab = currentCompendiumTab();
    if (tab === 'crea') return;
    compendiumView.search[tab] = el.value;
    compendiumView.openCard = null;
    redrawCompendiumList();
  } else if ((el.id === 'compLvl' || el.id === 'compCat') && change) {
    compendiumView.filters[el.id === 'compLvl' ? 'lvl' : 'cat'] = el.value;
    redrawCompendiumList();
  }
}

export function bindCompendiumPanels(): void {
  const side = queryElement('#side');
  if (!side) return;
  side.addEventListener('click', onClick);
  side.addEventListener('input', onInput);
  side.addEventListener('change', onInput);
}
