// The Journal tab's notes and notebooks: loaded from the backend online, from the table locally.
import type { JournalEntry } from '../model/campaign';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { backendClient } from '../sync/backend';
import { sideTabsHtml } from './sideTabs';
import { renderNotebook, questNpcView } from './notebook';
import {
  canEditJournalEntry,
  entriesForTab,
  formatJournalDate,
  journalExcerpt,
  journalTitle,
  MAX_TITLE,
  newEntryVisibility,
  sortedByUpdate,
  visibilityChoices,
  type JournalSub,
  type JournalViewer,
  type Visibility,
} from './journalEntries';

type OpenEntry = JournalEntry & { _new?: boolean };

/** What the journal tab shows: the entries read, the one open, the sub-tab and the last read error. */
export const journalView: { list: JournalEntry[]; open: OpenEntry | null; loaded: boolean; sub: JournalSub; error: string } = {
  list: [],
  open: null,
  loaded: false,
  sub: 'notes',
  error: '',
};

/** A second click on "Supprimer" within this delay deletes. */
export const DELETE_CONFIRM_MS = 3000;

/** When the open entry's "Supprimer" was first clicked; any open or close disarms it. */
let deleteArmedAt = 0;

/** Only the newest load is applied: an older answer arriving late never overwrites it. */
let loadSeq = 0;

const MISSING_TABLE = 'Le journal n’est pas encore installé : lance le script supabase/migration-002.sql dans Supabase.';

const online = () => session.role !== 'local' && !!backendClient && !!session.currentCampaign;

function viewer(): JournalViewer {
  return { userId: session.role === 'local' ? null : (session.currentUser?.id ?? null), role: session.role };
}

export async function loadJournal(): Promise<void> {
  const seq = ++loadSeq;
  if (online()) {
    const { data, error } = await backendClient!
      .from('journal')
      .select('id,author,title,body,visibility,created_at,updated_at')
      .eq('campaign', session.currentCampaign!.id)
      .order('updated_at', { ascending: false });
    if (seq !== loadSeq) return;
    journalView.error = error ? (/journal/.test(error.message) ? MISSING_TABLE : error.message) : '';
    journalView.list = error ? [] : ((data ?? []) as JournalEntry[]);
  } else {
    journalView.list = sortedByUpdate(state.journal ?? []);
  }
  journalView.loaded = true;
}

/** The channel's "journal": reload, and draw again unless someone is typing in the side column. */
export async function refreshJournal(): Promise<void> {
  await loadJournal();
  const side = queryElement('#side');
  if (ui.sideTab === 'journal' && !(side && side.contains(document.activeElement))) routines.renderSideTab();
}

export function journalSubTabsHtml(): string {
  const tabs: [JournalSub, string][] = [['notes', 'Notes'], ['perso', 'Mon carnet'], ['quests', 'Quêtes'], ['npcs', 'PNJ']];
  const buttons = tabs.map(([k, l]) => `<button type="button" data-jsub="${k}" aria-pressed="${journalView.sub === k}">${l}</button>`);
  return `<nav class="jsub" aria-label="Journal">${buttons.join('')}</nav>`;
}

function authorName(author: string | null): string {
  if (author === null) return 'Toi';
  return routines.chatMembers().find((m) => m.id === author)?.name || 'Un joueur';
}

function authorLine(e: JournalEntry): string {
  const date = formatJournalDate(e.updated_at || e.created_at);
  return `<small class="jmeta">${escapeHtml(authorName(e.author))}${date ? ` · ${escapeHtml(date)}` : ''}</small>`;
}

function entryCardHtml(e: JournalEntry): string {
  const tag = e.visibility === 'gm' ? ' <span class="tag">Secret</span>' : e.visibility === 'me' ? ' <span class="tag">Privé</span>' : '';
  return (
    `<button type="button" class="jcard" data-jopen="${escapeHtml(e.id)}"><b>${escapeHtml(e.title || 'Sans titre')}</b>${tag}` +
    `${authorLine(e)}<span class="jexc">${escapeHtml(journalExcerpt(e.body))}</span></button>`
  );
}

function emptyLine(): string {
  if (journalView.sub === 'notes') return 'Le journal est vide. Note ici les événements de chaque séance, les indices et les personnages rencontrés.';
  const privateToMe = session.role === 'player';
  return `Ton carnet est vide. Note ici ce que ton personnage sait, soupçonne ou prépare : ${
    privateToMe ? 'personne d’autre, pas même le MJ, ne peut le lire.' : 'tes notes personnelles.'
  }`;
}

function listHtml(): string {
  const entries = entriesForTab(journalView.list, journalView.sub, viewer());
  const button = `<button type="button" id="jNew">${journalView.sub === 'perso' ? '+ Nouvelle note perso' : '+ Nouvelle entrée'}</button>`;
  const error = journalView.error ? `<p class="jerr">${escapeHtml(journalView.error)}</p>` : '';
  const cards = entries.length ? entries.map(entryCardHtml).join('') : journalView.error ? '' : `<p class="muted">${emptyLine()}</p>`;
  return `${button}${error}<div class="jlist">${cards}</div>`;
}

function entryHtml(e: OpenEntry): string {
  const back = '<button type="button" class="ghost" id="jBack">‹ Journal</button>';
  if (!canEditJournalEntry(e, viewer())) {
    return `${back}<article class="jread"><h3>${escapeHtml(e.title || 'Sans titre')}</h3>${authorLine(e)}<p class="jbody">${escapeHtml(e.body)}</p></article>`;
  }
  const current: Visibility = e.visibility === 'gm' || e.visibility === 'me' ? e.visibility : 'all';
  const options = visibilityChoices(viewer())
    .map(([v, l]) => `<option value="${v}"${v === current ? ' selected' : ''}>${l}</option>`)
    .join('');
  return (
    `${back}<div class="jedit">` +
    `<input id="jTitle" maxlength="${MAX_TITLE}" placeholder="Titre" aria-label="Titre de l’entrée" value="${escapeHtml(e.title)}">` +
    `<textarea id="jBody" placeholder="Ce qui s’est passé, les indices, les noms à retenir…" aria-label="Texte de l’entrée">${escapeHtml(e.body)}</textarea>` +
    `<label>Visible par <select id="jVis">${options}</select></label>` +
    `<div class="jacts"><button type="button" id="jSave">Enregistrer</button>${e._new ? '' : '<button type="button" class="ghost" id="jDel">Supprimer</button>'}</div>` +
    `<p id="jMsg" class="jmsg" role="status"></p></div>`
  );
}

export function renderJournal(): void {
  const side = queryElement('#side');
  if (!side) return;
  const head = `${sideTabsHtml()}<div class="scroll">${journalSubTabsHtml()}`;
  if (journalView.sub === 'quests' || journalView.sub === 'npcs') {
    side.innerHTML = `${head}<div id="jPane"></div></div>`;
    renderNotebook(journalView.sub);
    return;
  }
  // The local journal lives in the table: an undo or a loaded file changes it under the list.
  if (!online()) journalView.list = sortedByUpdate(state.journal ?? []);
  if (!journalView.loaded && online()) {
    side.innerHTML = `${head}<p class="muted">Chargement du journal…</p></div>`;
    void loadJournal().then(() => {
      if (ui.sideTab === 'journal') renderJournal();
    });
    return;
  }
  side.innerHTML = `${head}<div id="jPane">${journalView.open ? entryHtml(journalView.open) : listHtml()}</div></div>`;
  if (journalView.open?._new) queryElement<HTMLInputElement>('#jTitle')?.select();
}

export function setJournalSub(sub: JournalSub): void {
  journalView.sub = sub;
  closeEntry();
  questNpcView.open = null;
  renderJournal();
}

export function openEntry(id: string | null): void {
  deleteArmedAt = 0;
  if (id === null) {
    const userId = viewer().userId;
    journalView.open = { _new: true, id: '', author: userId, title: '', body: '', visibility: newEntryVisibility(journalView.sub, viewer()), created_at: '', updated_at: '' };
  } else journalView.open = journalView.list.find((e) => e.id === id) ?? null;
  renderJournal();
}

export function closeEntry(): void {
  deleteArmedAt = 0;
  journalView.open = null;
}

function showMessage(text: string): void {
  const line = queryElement('#jMsg');
  if (line) line.textContent = text;
}

function readVisibility(): Visibility {
  const value = queryElement<HTMLSelectElement>('#jVis')?.value;
  return value === 'gm' || value === 'me' ? value : 'all';
}

export async function saveJournalEntry(): Promise<void> {
  const entry = journalView.open;
  if (!entry) return;
  const title = journalTitle(queryElement<HTMLInputElement>('#jTitle')?.value);
  const body = queryElement<HTMLTextAreaElement>('#jBody')?.value ?? '';
  const visibility = readVisibility();
  const now = new Date().toISOString();
  const button = queryElement<HTMLButtonElement>('#jSave');
  if (button) button.disabled = true;
  if (online()) {
    const table = backendClient!.from('journal');
    const { error } = entry._new
      ? await table.insert({ campaign: session.currentCampaign!.id, title, body, visibility }).select().single()
      : await table.update({ title, body, visibility, updated_at: now }).eq('id', entry.id).select().single();
    if (error) {
      showMessage(`Enregistrement impossible : ${error.message}`);
      if (button) button.disabled = false;
      return;
    }
    closeEntry();
    routines.broadcast('journal', {});
    await loadJournal();
    if (visibility === 'all') {
      const who = escapeHtml(session.currentUser?.name ?? '');
      routines.postSystemLine(`<b>${who}</b> a ${entry._new ? 'ajouté' : 'mis à jour'} le journal : « ${escapeHtml(title)} ».`);
    }
  } else {
    changeTable({ notebook: true }, (table) => {
      const journal = (table.journal ??= []);
      if (entry._new) journal.push({ id: makeId('j'), author: null, title, body, visibility, created_at: now, updated_at: now });
      else {
        const stored = journal.find((e) => e.id === entry.id);
        if (stored) Object.assign(stored, { title, body, visibility, updated_at: now });
      }
    });
    closeEntry();
    await loadJournal();
  }
  renderJournal();
}

export async function deleteJournalEntry(): Promise<void> {
  const entry = journalView.open;
  if (!entry || entry._new) return;
  const now = Date.now();
  if (now - deleteArmedAt > DELETE_CONFIRM_MS) {
    deleteArmedAt = now;
    const button = queryElement('#jDel');
    if (button) button.textContent = 'Confirmer ?';
    // Once the delay is over a click arms again: the button no longer offers to confirm.
    setTimeout(() => {
      if (deleteArmedAt === now && button?.isConnected) button.textContent = 'Supprimer';
    }, DELETE_CONFIRM_MS + 1);
    return;
  }
  if (online()) {
    const { error } = await backendClient!.from('journal').delete().eq('id', entry.id);
    if (error) {
      showMessage(`Suppression impossible : ${error.message}`);
      return;
    }
    routines.broadcast('journal', {});
  } else {
    changeTable({ notebook: true }, (table) => {
      table.journal = (table.journal ?? []).filter((e) => e.id !== entry.id);
    });
  }
  closeEntry();
  await loadJournal();
  renderJournal();
}
