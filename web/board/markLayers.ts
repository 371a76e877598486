// The marks' layers of the board frame: kept marks, the mark in progress, notes and the ruler.
import { state, ui } from '../core/state';
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { getCanvasRect } from './canvas';
import { isGmView } from './selection';
import { layerOf } from './geometry';
import { drawRuler, drawStroke, drawTemplate, type MarkScene } from './markDraw';
import { isTemplate, marksBounds, marksSignature, type ReadonlyMark } from './markGeometry';
import { drawCachedLayer, newLayerCache, releaseLayerCache } from './layerCache';
import { markDraft } from './markTools';
import { drawNoteSprite } from './noteSprites';

function markScene(): MarkScene {
  const { width, height } = getCanvasRect();
  const v = ui.view;
  return { s: v.s, grid: !!state.grid, view: { x0: -v.x / v.s, y0: -v.y / v.s, x1: (width - v.x) / v.s, y1: (height - v.y) / v.s } };
}

function drawMark(ctx: CanvasRenderingContext2D, mark: ReadonlyMark, inProgress: boolean, scene: MarkScene): void {
  if (isTemplate(mark)) drawTemplate(ctx, mark, inProgress, scene);
  else if (mark.kind === 'draw') drawStroke(ctx, mark);
}

const marksCache = newLayerCache();

/** Templates and strokes; those of the game master's layer in the game master's view only. */
function keptMarks(): ReadonlyMark[] {
  if (!Array.isArray(state.marks)) return [];
  const gmView = isGmView();
  return state.marks.filter((m) => !!m && typeof m === 'object' && (isTemplate(m) || m.kind === 'draw') && (gmView || layerOf(m) !== 'gm'));
}

export function drawMarks(ctx: CanvasRenderingContext2D): void {
  const marks = keptMarks();
  if (!marks.length) return releaseLayerCache(marksCache);
  const grid = !!state.grid;
  const s = ui.view.s;
  drawCachedLayer(ctx, marksCache, `${marksSignature(marks)}|${grid}|${s}`, () => marksBounds(marks), (target, view) => {
    const scene = { s, grid, view };
    for (const mark of marks) drawMark(target, mark, false, scene);
  });
}

export function drawMarkInProgress(ctx: CanvasRenderingContext2D): void {
  const mark = markDraft.template ?? markDraft.stroke;
  if (mark) drawMark(ctx, mark, true, markScene());
}

export function drawNotes(ctx: CanvasRenderingContext2D): void {
  if (ui.playerView || !Array.isArray(state.marks)) return;
  const s = ui.view.s;
  for (const mark of state.marks) if (mark?.kind === 'note') drawNoteSprite(ctx, mark, s);
}

function drawRulerLayer(ctx: CanvasRenderingContext2D): void {
  const r = markDraft.ruler;
  if (r) drawRuler(ctx, { x: r.x1, y: r.y1 }, { x: r.x2, y: r.y2 }, markScene());
}

export function registerMarkLayers(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.marks, drawMarks);
  registerBoardLayer(BOARD_LAYER_ORDER.markInProgress, drawMarkInProgress);
  registerBoardLayer(BOARD_LAYER_ORDER.notes, drawNotes);
  registerBoardLayer(BOARD_LAYER_ORDER.ruler, drawRulerLayer);
}
