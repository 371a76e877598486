// The marks tools of the board: ruler, templates, strokes, notes and the eraser, as the gestures
// the tool dispatcher hands over, plus the ink and clearing buttons.
import type { Mark } from '../model/board';
import { INK_COLORS, state, ui } from '../core/state';
import { routines } from '../core/routines';
import { queryElement } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { applyActiveLayer } from './selection';
import { cellCentre, markAt, MIN_TEMPLATE_PX, templateEnd, templateOrigin, templateVector, type Point, type ReadonlyMark } from './markGeometry';
import { openNoteEditor } from './noteEditor';
import type { ToolHandler, ToolPress } from './toolDispatch';

const TEMPLATE_TOOLS = new Set(['cone', 'circle', 'line']);
/** A stroke gains a point once the pointer is this many screen pixels from the last one. */
const STROKE_STEP_PX = 3;
const CLEARED_LINE = 'Les gabarits et dessins sont effacés de la carte.';

/** What the tools are making, never saved: it joins `marks` on release or is dropped. */
export const markDraft: {
  ruler: { x1: number; y1: number; x2: number; y2: number } | null;
  template: Mark | null;
  stroke: Mark | null;
} = { ruler: null, template: null, stroke: null };

function currentInk(): string {
  return INK_COLORS[state.ink] ?? INK_COLORS[0];
}

export function markUnder(p: Point): ReadonlyMark | undefined {
  return markAt(state.marks, p, { s: ui.view.s, playerView: ui.playerView, vfxHit: routines.vfxHitTest });
}

function eraseAt(p: Point): ToolPress {
  const mark = markUnder(p);
  if (!mark) return 'pan';
  changeTable({ marks: true }, (table) => {
    const at = table.marks.findIndex((m) => m === mark);
    if (at >= 0) table.marks.splice(at, 1);
  });
  return true;
}

function pressNote(e: PointerEvent, p: Point): ToolPress {
  const under = markUnder(p);
  const note = under?.kind === 'note' ? under : { id: makeId('m'), kind: 'note', x: p.x, y: p.y, text: '' };
  openNoteEditor(note, e);
  return true;
}

function down(e: PointerEvent, p: Point): ToolPress {
  const tool = ui.boardTool;
  if (ui.editMode || ui.fogBrushMode) return false;
  if (tool === 'ruler') {
    const start = state.grid ? cellCentre(p) : p;
    markDraft.ruler = { x1: start.x, y1: start.y, x2: start.x, y2: start.y };
    return true;
  }
  if (TEMPLATE_TOOLS.has(tool)) {
    const o = templateOrigin(tool, p, state.grid);
    markDraft.template = { id: makeId('m'), kind: tool, x: o.x, y: o.y, ex: o.x, ey: o.y, color: currentInk() };
    return true;
  }
  if (tool === 'draw') {
    markDraft.stroke = { id: makeId('m'), kind: 'draw', pts: [Math.round(p.x), Math.round(p.y)], color: currentInk() };
    return true;
  }
  if (tool === 'note') return pressNote(e, p);
  if (tool === 'erase') return eraseAt(p);
  return false;
}

function move(_e: PointerEvent, p: Point): void {
  const { ruler, template, stroke } = markDraft;
  if (ruler) {
    const end = state.grid ? cellCentre(p) : p;
    ruler.x2 = end.x;
    ruler.y2 = end.y;
  } else if (template) {
    const end = templateEnd({ x: template.x ?? 0, y: template.y ?? 0 }, p, state.grid);
    template.ex = end.x;
    template.ey = end.y;
  } else if (stroke?.pts) {
    const pts = stroke.pts;
    const lx = pts[pts.length - 2];
    const ly = pts[pts.length - 1];
    if (Math.hypot(p.x - lx, p.y - ly) > STROKE_STEP_PX / ui.view.s) pts.push(Math.round(p.x), Math.round(p.y));
  }
}

function keep(mark: Mark): void {
  changeTable({ marks: true }, (table) => {
    table.marks.push(applyActiveLayer(mark));
  });
}

function up(): void {
  const { template, stroke } = markDraft;
  cancel();
  if (template && templateVector(template).len >= MIN_TEMPLATE_PX) keep(template);
  if (stroke?.pts && stroke.pts.length >= 4) keep(stroke);
}

function cancel(): void {
  markDraft.ruler = null;
  markDraft.template = null;
  markDraft.stroke = null;
}

export const markToolHandler: ToolHandler = { down, move, up, cancel };

export function nextInk(): void {
  changeTable({ settings: true }, (table) => {
    table.ink = ((Number(table.ink) || 0) + 1) % INK_COLORS.length;
  });
}

/** Notes stay: they are the game master's memory, not drawings on the map. */
export function clearMarks(): void {
  const before = state.marks.length;
  changeTable({ marks: true }, (table) => {
    table.marks = table.marks.filter((m) => m?.kind === 'note');
  });
  if (state.marks.length < before) routines.showSystemLine(CLEARED_LINE);
}

export function bindMarkButtons(): void {
  queryElement('#inkBtn')?.addEventListener('click', nextInk);
  queryElement('#clearMarks')?.addEventListener('click', clearMarks);
}
