// The small editor of the game master's secret notes, opened by the note tool beside the pointer.
import { state } from '../core/state';
import { queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { getFreeInsets } from '../core/layout';
import type { ReadonlyMark } from './markGeometry';

export const NOTE_MAX_LENGTH = 80;
const EDGE_GAP = 8;

/** A note of the marks, or a new one that joins them once it has some text. */
let noteBeingEdited: ReadonlyMark | null = null;

function editor(): { box: HTMLElement; input: HTMLInputElement } | null {
  const box = queryElement('#noteEdit');
  const input = queryElement<HTMLInputElement>('#noteText');
  return box && input ? { box, input } : null;
}

export function openNoteEditor(note: ReadonlyMark, event: { clientX: number; clientY: number }): void {
  const parts = editor();
  if (!parts) return;
  noteBeingEdited = note;
  const { box, input } = parts;
  box.hidden = false;
  const area = (box.offsetParent ?? document.body).getBoundingClientRect();
  // The side columns and tool bars stand over the board: the editor keeps to the part of it left uncovered.
  const insets = getFreeInsets();
  const left = Math.min(area.width - insets.r - box.offsetWidth - EDGE_GAP, Math.max(insets.l + EDGE_GAP, event.clientX - area.left + 14));
  box.style.left = `${left}px`;
  box.style.top = `${Math.max(EDGE_GAP, event.clientY - area.top - 20)}px`;
  input.value = typeof note.text === 'string' ? note.text : '';
  setTimeout(() => input.focus(), 0);
}

/** With `commit`, an emptied note goes; a new note joins the marks only with some text. */
export function closeNoteEditor(commit: boolean): void {
  const parts = editor();
  if (!parts || parts.box.hidden) return;
  parts.box.hidden = true;
  const note = noteBeingEdited;
  noteBeingEdited = null;
  if (!commit || !note) return;
  const text = parts.input.value.trim().slice(0, NOTE_MAX_LENGTH);
  if (!text && !state.marks.some((m) => m.id === note.id)) return;
  changeTable({ marks: true }, (table) => {
    const at = table.marks.findIndex((m) => m.id === note.id);
    if (at < 0) table.marks.push({ id: note.id, kind: 'note', x: note.x, y: note.y, text });
    else if (text) table.marks[at].text = text;
    else table.marks.splice(at, 1);
  });
}

export function bindNoteEditor(): void {
  const parts = editor();
  if (!parts) return;
  queryElement('#noteOk')?.addEventListener('click', () => closeNoteEditor(true));
  parts.input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') closeNoteEditor(true);
    else if (e.key === 'Escape') closeNoteEditor(false);
    else return;
    e.preventDefault();
    // The board's own Escape must not act as well.
    e.stopPropagation();
  });
}
