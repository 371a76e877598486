// The notebook's quests and non-player characters: written by the game master, revealed one by one.
import type { NpcEntry, Quest } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { state, type TableState } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { askConfirm } from '../core/confirm';
import { escapeHtml, queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { changeShownInPlace } from '../characters/sideRefresh';
import { journalExcerpt } from './journalEntries';

export type NotebookSub = 'quests' | 'npcs';

export const QUEST_STATUS_LABELS: Readonly<Record<Quest['status'], string>> = { active: 'En cours', done: 'Accomplie', failed: 'Échouée' };
export const NPC_ATTITUDE_LABELS: Readonly<Record<string, string>> = { ami: 'Amical', neutre: 'Neutre', hostile: 'Hostile', inconnu: 'Inconnue' };

export const MAX_NOTEBOOK_TITLE = 80;

/** The quest or character shown in detail, null for the list. */
export const questNpcView: { open: string | null } = { open: null };

export const canEditNotebook = () => session.role !== 'player';

type Entry = Quest | NpcEntry;
type ShownEntry = DeepReadonly<Entry>;

export function notebookList(sub: NotebookSub): readonly ShownEntry[] {
  return (sub === 'quests' ? state.quests : state.npcs) ?? [];
}

/** The list of a table being changed, made on first use. */
function listToChange(table: TableState, sub: NotebookSub): Entry[] {
  if (sub === 'quests') return (table.quests ??= []);
  return (table.npcs ??= []);
}

function openEntry(sub: NotebookSub): ShownEntry | undefined {
  const list = notebookList(sub).filter((e) => canEditNotebook() || e.visible);
  return list.find((e) => e.id === questNpcView.open);
}

/** The entries of "Quêtes" are quests; those of "PNJ" characters. */
function isQuest<E extends ShownEntry>(sub: NotebookSub, entry: E): entry is Extract<E, { readonly steps: unknown }> {
  return sub === 'quests' && 'steps' in entry;
}

/** The open entry in a table being changed. */
function entryToChange(table: TableState, sub: NotebookSub, id: string): Entry | undefined {
  return listToChange(table, sub).find((e) => e.id === id);
}

/** The open quest in a table being changed. */
function questToChange(table: TableState, sub: NotebookSub, id: string): Quest | undefined {
  const entry = entryToChange(table, sub, id);
  return entry && isQuest(sub, entry) ? entry : undefined;
}

function questCardHtml(q: DeepReadonly<Quest>, editor: boolean): string {
  const done = q.steps.filter((s) => s.done).length;
  const tagClass = q.status === 'active' ? 'pj' : 'party';
  const hidden = editor && !q.visible ? ' <span class="tag">Cachée</span>' : '';
  const giver = q.giver ? ` · ${escapeHtml(q.giver)}` : '';
  return (
    `<button type="button" class="jcard ckcard q-${escapeHtml(q.status)}" data-ckopen="${escapeHtml(q.id)}">` +
    `<b>${escapeHtml(q.title || 'Quête sans titre')}</b> <span class="tag ${tagClass}">${QUEST_STATUS_LABELS[q.status] ?? ''}</span>${hidden}` +
    `<small class="jmeta">${done}/${q.steps.length} objectifs${giver}</small><span class="jexc">${escapeHtml(journalExcerpt(q.desc))}</span></button>`
  );
}

function npcCardHtml(n: DeepReadonly<NpcEntry>, editor: boolean): string {
  const att = NPC_ATTITUDE_LABELS[n.att] ? ` <span class="tag att-${escapeHtml(n.att)}">${NPC_ATTITUDE_LABELS[n.att]}</span>` : '';
  const hidden = editor && !n.visible ? ' <span class="tag">Caché</span>' : '';
  return (
    `<button type="button" class="jcard ckcard" data-ckopen="${escapeHtml(n.id)}"><b>${escapeHtml(n.name || 'PNJ sans nom')}</b>${att}${hidden}` +
    `<small class="jmeta">${escapeHtml(n.role)}</small><span class="jexc">${escapeHtml(journalExcerpt(n.desc))}</span></button>`
  );
}

const EMPTY_LINES: Record<NotebookSub, [editor: string, reader: string]> = {
  quests: ['Aucune quête. Crée-les ici, puis coche « Révélé aux joueurs » quand ils les découvrent.', 'Aucune quête connue pour l’instant.'],
  npcs: ['Aucun PNJ. Note ici les personnages rencontrés ; révèle-les aux joueurs quand ils les connaissent.', 'Aucun PNJ connu pour l’instant.'],
};

export function notebookListHtml(sub: NotebookSub): string {
  const editor = canEditNotebook();
  const entries = notebookList(sub).filter((e) => editor || e.visible);
  const button = editor ? `<button type="button" id="ckNew">+ ${sub === 'quests' ? 'Nouvelle quête' : 'Nouveau PNJ'}</button>` : '';
  const cards = entries.map((e) => (isQuest(sub, e) ? questCardHtml(e, editor) : npcCardHtml(e as DeepReadonly<NpcEntry>, editor)));
  const empty = `<p class="muted">${EMPTY_LINES[sub][editor ? 0 : 1]}</p>`;
  return `${button}<div class="jlist">${cards.length ? cards.join('') : empty}</div>`;
}

function selectHtml(field: string, labels: Readonly<Record<string, string>>, current: string): string {
  const options = Object.entries(labels).map(([v, l]) => `<option value="${v}"${v === current ? ' selected' : ''}>${l}</option>`);
  return `<select data-ck="${field}">${options.join('')}</select>`;
}

function stepsHtml(q: DeepReadonly<Quest>, editor: boolean): string {
  const rows = q.steps.map((s, i) => {
    const box = `<input type="checkbox" data-ckstep="${i}"${s.done ? ' checked' : ''}${editor ? '' : ' disabled'} aria-label="Objectif accompli">`;
    const text = editor
      ? `<input data-ckstxt="${i}" placeholder="Objectif" value="${escapeHtml(s.text)}"><button type="button" class="ghost" data-ckdel="${i}" title="Retirer">×</button>`
      : `<span>${escapeHtml(s.text)}</span>`;
    return `<li class="ckstep${s.done ? ' done' : ''}">${box}${text}</li>`;
  });
  const list = rows.length ? `<ul class="cksteps">${rows.join('')}</ul>` : '<p class="muted">Aucun objectif.</p>';
  return `<h4>Objectifs</h4>${list}${editor ? '<button type="button" class="ghost" id="ckAddStep">+ Objectif</button>' : ''}`;
}

function detailHtml(sub: NotebookSub, e: ShownEntry): string {
  const editor = canEditNotebook();
  const quest = isQuest(sub, e);
  const back = `<button type="button" class="ghost" id="ckBack">‹ ${quest ? 'Quêtes' : 'PNJ'}</button>`;
  const nameField = quest ? 'title' : 'name';
  const name = quest ? e.title : (e as DeepReadonly<NpcEntry>).name;
  const parts: string[] = [back];
  if (editor) {
    parts.push(
      `<input data-ck="${nameField}" maxlength="${MAX_NOTEBOOK_TITLE}" placeholder="${quest ? 'Titre de la quête' : 'Nom du PNJ'}" value="${escapeHtml(name)}">`,
    );
  } else parts.push(`<h3>${escapeHtml(name || (quest ? 'Quête sans titre' : 'PNJ sans nom'))}</h3>`);
  if (quest) {
    if (editor) {
      parts.push(
        `<label>État ${selectHtml('status', QUEST_STATUS_LABELS, e.status)}</label>` +
          `<label>Donnée par <input data-ck="giver" placeholder="Nom du PNJ" value="${escapeHtml(e.giver)}"></label>`,
      );
    } else {
      parts.push(`<p class="jmeta">${QUEST_STATUS_LABELS[e.status] ?? ''}${e.giver ? ` · donnée par ${escapeHtml(e.giver)}` : ''}</p>`);
    }
    parts.push(stepsHtml(e, editor));
  } else {
    const n = e as DeepReadonly<NpcEntry>;
    if (editor) {
      parts.push(
        `<label>Rôle, lieu <input data-ck="role" placeholder="Aubergiste à Valombre" value="${escapeHtml(n.role)}"></label>` +
          `<label>Attitude ${selectHtml('att', NPC_ATTITUDE_LABELS, n.att)}</label>`,
      );
    } else {
      const att = NPC_ATTITUDE_LABELS[n.att] ? ` · ${NPC_ATTITUDE_LABELS[n.att]}` : '';
      parts.push(`<p class="jmeta">${escapeHtml(n.role)}${att}</p>`);
    }
  }
  if (editor) {
    const descHint = quest ? 'Ce qu’on leur a demandé, la récompense promise…' : 'Apparence, ce qu’il a dit, ce qu’on sait de lui…';
    parts.push(
      `<label>Ce que savent les joueurs <textarea data-ck="desc" placeholder="${descHint}">${escapeHtml(e.desc)}</textarea></label>` +
        `<label>Notes secrètes du MJ <textarea data-ck="secret" placeholder="Visible par toi seul">${escapeHtml(e.secret)}</textarea></label>` +
        `<label class="chk"><input type="checkbox" data-ck="visible"${e.visible ? ' checked' : ''}> Révélé aux joueurs</label>` +
        '<button type="button" class="ghost" id="ckDel">Supprimer</button>',
    );
  } else parts.push(`<p class="jbody">${escapeHtml(e.desc)}</p>`);
  return `<div class="ckdetail">${parts.join('')}</div>`;
}

/** Fills the journal's pane for "Quêtes" or "PNJ". */
export function renderNotebook(sub: NotebookSub): void {
  const pane = queryElement('#jPane');
  if (!pane) return;
  const open = openEntry(sub);
  pane.innerHTML = open ? detailHtml(sub, open) : notebookListHtml(sub);
}

export function createNotebookEntry(sub: NotebookSub): void {
  if (!canEditNotebook()) return;
  const entry: Entry =
    sub === 'quests'
      ? { id: makeId('q'), title: '', status: 'active', giver: '', desc: '', secret: '', steps: [], visible: false }
      : { id: makeId('n'), name: '', role: '', att: 'neutre', desc: '', secret: '', visible: false };
  questNpcView.open = entry.id;
  changeTable({ notebook: true }, (table) => void listToChange(table, sub).unshift(entry));
  queryElement<HTMLInputElement>('#jPane [data-ck="title"], #jPane [data-ck="name"]')?.focus();
}

export function addQuestStep(sub: NotebookSub): void {
  const quest = openEntry(sub);
  if (!canEditNotebook() || !quest || !isQuest(sub, quest)) return;
  changeTable({ notebook: true }, (table) => void questToChange(table, sub, quest.id)?.steps.push({ text: '', done: false }));
  const fields = document.querySelectorAll<HTMLInputElement>('#jPane [data-ckstxt]');
  fields[fields.length - 1]?.focus();
}

export function removeQuestStep(sub: NotebookSub, index: number): void {
  const quest = openEntry(sub);
  if (!canEditNotebook() || !quest || !isQuest(sub, quest)) return;
  changeTable({ notebook: true }, (table) => void questToChange(table, sub, quest.id)?.steps.splice(index, 1));
}

export async function deleteNotebookEntry(sub: NotebookSub): Promise<void> {
  const entry = openEntry(sub);
  if (!canEditNotebook() || !entry) return;
  const yes = await askConfirm({
    title: 'Supprimer cette entrée ?',
    text: 'Elle disparaîtra du carnet, pour toi et pour les joueurs.',
    ok: 'Supprimer',
  });
  if (!yes) return;
  questNpcView.open = null;
  changeTable({ notebook: true }, (table) => {
    const list = listToChange(table, sub);
    const at = list.findIndex((e) => e.id === entry.id);
    if (at >= 0) list.splice(at, 1);
  });
}

/** The chat line a field's change posts for the whole table, or null. */
export function notebookRevealLine(sub: NotebookSub, entry: ShownEntry, field: string, wasVisible: boolean, isChange: boolean): string | null {
  if (field === 'visible' && entry.visible && !wasVisible) {
    if (isQuest(sub, entry)) return `Nouvelle quête : <b>${escapeHtml(entry.title || 'Sans titre')}</b>.`;
    return `Nouveau personnage dans le carnet : <b>${escapeHtml((entry as DeepReadonly<NpcEntry>).name || 'Inconnu')}</b>.`;
  }
  if (field === 'status' && isChange && isQuest(sub, entry) && entry.visible) {
    return `Quête « <b>${escapeHtml(entry.title)}</b> » : ${(QUEST_STATUS_LABELS[entry.status] ?? '').toLowerCase()}.`;
  }
  return null;
}

/** Input and change events of the open entry's fields: stored as typed, without drawing again. */
export function onNotebookInput(sub: NotebookSub, event: Event): void {
  const entry = openEntry(sub);
  if (!canEditNotebook() || !entry) return;
  const el = event.target as HTMLInputElement;
  const isChange = event.type === 'change';
  const d = el.dataset;
  const write = (mutate: (stored: Entry) => void) =>
    changeShownInPlace(() =>
      changeTable({ notebook: true }, (table) => {
        const stored = entryToChange(table, sub, entry.id);
        if (stored) mutate(stored);
      }),
    );
  if (d.ck) {
    const field = d.ck;
    const wasVisible = entry.visible;
    const value = el.type === 'checkbox' ? el.checked : field === 'title' || field === 'name' ? el.value.slice(0, MAX_NOTEBOOK_TITLE) : el.value;
    write((stored) => {
      (stored as unknown as Record<string, unknown>)[field] = value;
    });
    const line = notebookRevealLine(sub, entry, field, wasVisible, isChange);
    if (line) routines.postSystemLine(line);
  } else if (d.ckstxt !== undefined && isQuest(sub, entry)) {
    const at = Number(d.ckstxt);
    if (!entry.steps[at]) return;
    write((stored) => {
      if (isQuest(sub, stored)) stored.steps[at].text = el.value;
    });
  } else if (d.ckstep !== undefined && isChange && isQuest(sub, entry)) {
    const at = Number(d.ckstep);
    if (!entry.steps[at]) return;
    write((stored) => {
      if (isQuest(sub, stored)) stored.steps[at].done = el.checked;
    });
    el.closest('li')?.classList.toggle('done', el.checked);
  }
}
