// Journal entries: what each tab lists, who may edit, and the texts every card shows.
import type { JournalEntry } from '../model/campaign';

export type JournalSub = 'notes' | 'perso' | 'quests' | 'npcs';
export type Visibility = JournalEntry['visibility'];

/** Who looks at the journal: their user id (null locally) and role. */
export interface JournalViewer {
  userId: string | null;
  role: 'local' | 'gm' | 'player';
}

export const MAX_EXCERPT = 140;
export const MAX_TITLE = 120;

export function journalExcerpt(text: unknown): string {
  const flat = String(text ?? '').replace(/\s+/g, ' ').trim();
  return flat.length > MAX_EXCERPT ? `${flat.slice(0, MAX_EXCERPT)}…` : flat;
}

export function journalTitle(typed: unknown): string {
  return String(typed ?? '').trim() || 'Sans titre';
}

/** "Notes" holds everything but the private notebooks; "Mon carnet" those and the user's own secrets. */
export function entriesForTab(list: readonly JournalEntry[], sub: JournalSub, viewer: JournalViewer): JournalEntry[] {
  if (sub === 'notes') return list.filter((e) => e.visibility !== 'me');
  const ownSecrets = viewer.role === 'local' || viewer.role === 'gm';
  return list.filter(
    (e) => e.visibility === 'me' || (ownSecrets && e.visibility === 'gm' && (viewer.role === 'local' || e.author === viewer.userId)),
  );
}

export function canEditJournalEntry(entry: JournalEntry & { _new?: boolean }, viewer: JournalViewer): boolean {
  return viewer.role === 'local' || viewer.role === 'gm' || !!entry._new || (!!viewer.userId && entry.author === viewer.userId);
}

/** A new entry's visibility: the whole table on "Notes"; on "Mon carnet" private to a player online, else the GM's secret. */
export function newEntryVisibility(sub: JournalSub, viewer: JournalViewer): Visibility {
  if (sub !== 'perso') return 'all';
  return viewer.role === 'player' ? 'me' : 'gm';
}

/** The choices of "Visible par": "me" only for a player online. */
export function visibilityChoices(viewer: JournalViewer): [Visibility, string][] {
  const choices: [Visibility, string][] = [['all', 'Toute la table']];
  if (viewer.role === 'player') {
    choices.push(['gm', 'Le MJ et moi seulement'], ['me', 'Moi seul (même pas le MJ)']);
  } else choices.push(['gm', 'Moi seul (secret du MJ)']);
  return choices;
}

const SHORT_MONTHS = ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.', 'nov.', 'déc.'];

/** "12 nov. · 18:05"; empty when the text is not a date. */
export function formatJournalDate(iso: unknown): string {
  const date = new Date(String(iso ?? ''));
  if (!iso || Number.isNaN(date.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]} · ${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** Newest update first, as the stored text sorts. */
export function sortedByUpdate(list: readonly JournalEntry[]): JournalEntry[] {
  return [...list].sort((a, b) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0));
}
