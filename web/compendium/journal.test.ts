import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { JournalEntry } from '../model/campaign';
import { initialTableState, replaceTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import {
  canEditJournalEntry, entriesForTab, formatJournalDate, journalExcerpt, journalTitle, newEntryVisibility, visibilityChoices, type JournalViewer,
} from './journalEntries';
import { closeEntry, deleteJournalEntry, journalView, openEntry, renderJournal, saveJournalEntry } from './journal';

const entry = (id: string, visibility: JournalEntry['visibility'], author: string | null): JournalEntry => ({
  id, author, title: id, body: '', visibility, created_at: '', updated_at: '',
});
const LIST = [entry('all-gm', 'all', 'gm1'), entry('secret-gm', 'gm', 'gm1'), entry('to-gm-p1', 'gm', 'p1'), entry('mine-p1', 'me', 'p1')];
const GM: JournalViewer = { userId: 'gm1', role: 'gm' };
const P1: JournalViewer = { userId: 'p1', role: 'player' };
const LOCAL: JournalViewer = { userId: null, role: 'local' };
const ids = (list: JournalEntry[]) => list.map((e) => e.id);

describe('journal entries by tab and viewer', () => {
  it.each([
    ['notes', GM, ['all-gm', 'secret-gm', 'to-gm-p1']],
    ['perso', GM, ['secret-gm', 'mine-p1']],
    ['perso', P1, ['mine-p1']],
    ['perso', LOCAL, ['secret-gm', 'to-gm-p1', 'mine-p1']],
  ] as const)('%s for %j', (sub, viewer, expected) => {
    // The backend already left out what a viewer may not read; the tabs only sort what came.
    expect(ids(entriesForTab(LIST, sub, viewer))).toEqual(expected);
  });

  it.each([
    ['notes', P1, 'all'],
    ['perso', P1, 'me'],
    ['perso', GM, 'gm'],
    ['perso', LOCAL, 'gm'],
  ] as const)('a new entry on %s for %j is %s', (sub, viewer, visibility) => {
    expect(newEntryVisibility(sub, viewer)).toBe(visibility);
  });

  it('offers "me" to players online only', () => {
    expect(visibilityChoices(P1).map(([v]) => v)).toEqual(['all', 'gm', 'me']);
    expect(visibilityChoices(GM)).toEqual([['all', 'Toute la table'], ['gm', 'Moi seul (secret du MJ)']]);
  });

  it('lets the author, the GM and the local user edit; another player reads', () => {
    expect(canEditJournalEntry(LIST[0], P1)).toBe(false);
    expect(canEditJournalEntry(LIST[2], P1)).toBe(true);
    expect(canEditJournalEntry(LIST[3], GM)).toBe(true);
    expect(canEditJournalEntry({ ...LIST[0], _new: true } as JournalEntry, P1)).toBe(true);
  });

  it.each([
    ['', 'Sans titre'],
    ['   ', 'Sans titre'],
    ['  Séance 3 ', 'Séance 3'],
  ])('title %j is saved as %j', (typed, saved) => expect(journalTitle(typed)).toBe(saved));

  it('cuts excerpts at 140 characters and flattens whitespace', () => {
    expect(journalExcerpt(' a\n\n b ')).toBe('a b');
    expect(journalExcerpt('x'.repeat(141))).toBe(`${'x'.repeat(140)}…`);
    expect(journalExcerpt('x'.repeat(140))).toBe('x'.repeat(140));
  });

  it('writes dates in French, nothing for a non-date', () => {
    expect(formatJournalDate(new Date(2026, 10, 12, 8, 5).toISOString())).toBe('12 nov. · 08:05');
    expect(formatJournalDate('pas une date')).toBe('');
  });
});

describe('the local journal', () => {
  beforeEach(() => {
    replaceTable(state, initialTableState());
    session.role = 'local';
    ui.sideTab = 'journal';
    journalView.sub = 'notes';
    closeEntry();
    document.body.innerHTML = '<div id="side"></div>';
  });
  afterEach(() => vi.useRealTimers());

  it('saves a blank title as "Sans titre" and lists it', async () => {
    openEntry(null);
    (document.querySelector('#jBody') as HTMLTextAreaElement).value = 'La crypte';
    await saveJournalEntry();
    expect(state.journal).toEqual([expect.objectContaining({ title: 'Sans titre', body: 'La crypte', visibility: 'all', author: null })]);
    expect(document.querySelector('[data-jopen]')?.textContent).toContain('Sans titre');
  });

  it('deletes on a second click within 3 s only, armed per opening', async () => {
    vi.useFakeTimers();
    state.journal = [entry('j1', 'all', null), entry('j2', 'all', null)];
    renderJournal();
    openEntry('j1');
    await deleteJournalEntry();
    expect(document.querySelector('#jDel')?.textContent).toBe('Confirmer ?');
    vi.advanceTimersByTime(3001);
    expect(document.querySelector('#jDel')?.textContent).toBe('Supprimer');
    await deleteJournalEntry();
    expect(state.journal).toHaveLength(2);
    openEntry('j2');
    await deleteJournalEntry();
    vi.advanceTimersByTime(1000);
    openEntry('j2');
    await deleteJournalEntry();
    expect(state.journal).toHaveLength(2);
    await deleteJournalEntry();
    expect(ids(state.journal!)).toEqual(['j1']);
  });
});
