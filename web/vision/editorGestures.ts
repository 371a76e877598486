// Presses on the board while the map editor is open: wall chains, doors, the eraser, lights
// placed and dragged, and doors toggled without a word in the chat.
import { state, ui } from '../core/state';
import { routines } from '../core/routines';
import { requestBoardFrame } from '../core/board-frames';
import { changeTable } from '../core/table-changes';
import { doorAt, lightAt, wallAt } from '../common/boardGeometry';
import type { BoardPoint, ToolHandler, ToolPress } from '../board/toolDispatch';
import { makeId } from '../common/assetKeys';
import { snapToGrid } from '../common/units';
import { isLightTool } from './editorTools';
import { LIGHT_KINDS } from '../common/lightKinds';
import type { DeepReadonly } from '../model/readonly';
import type { LightSource } from './types';

/** A second corner this close to the pending one ends the chain instead of drawing a wall. */
const CHAIN_END_DISTANCE = 4;

/** The light being dragged and the pointer's offset from it; null between drags. */
let lightDrag: { light: DeepReadonly<LightSource>; ox: number; oy: number } | null = null;

export function selectedLight(): DeepReadonly<LightSource> | undefined {
  return ui.selectedLightId === null ? undefined : (state.sources ?? []).find((l) => l.id === ui.selectedLightId);
}

export function deleteLight(light: DeepReadonly<LightSource>): void {
  if (ui.selectedLightId === light.id) ui.selectedLightId = null;
  changeTable({ lights: true }, (table) => {
    table.sources = (table.sources ?? []).filter((l) => l !== light);
  });
}

/** The walls of the chain being drawn, in order; the pending corner is the last one's end. */
let chainWallIds: string[] = [];

/** Drops the pending wall corner: another tool, Escape, a double or right click, the editor closing. */
export function endWallChain(): void {
  ui.wallStart = null;
  chainWallIds = [];
}

function placeCorner(p: BoardPoint): void {
  const q = snapToGrid(p, state.grid);
  const start = ui.wallStart;
  if (!start) {
    ui.wallStart = q;
    chainWallIds = [];
    return;
  }
  if (Math.hypot(q.x - start.x, q.y - start.y) < CHAIN_END_DISTANCE) {
    endWallChain();
    return;
  }
  const ends = { x1: start.x, y1: start.y, x2: q.x, y2: q.y };
  const door = ui.editorTool === 'door';
  const id = makeId(door ? 'd' : 'w');
  if (door) endWallChain();
  else {
    ui.wallStart = q;
    chainWallIds.push(id);
  }
  changeTable({ geometry: true }, (table) => {
    if (door) (table.doors ??= []).push({ id, ...ends, open: false });
    else (table.walls ??= []).push({ id, ...ends });
  });
}

/**
 * Ctrl+Z while a chain is drawn: the last wall goes and its start is the pending corner again;
 * with no wall drawn yet, the first corner goes. A chain whose last wall is no longer where the
 * pending corner is (undone, erased, replaced by a received table) just ends.
 */
export function takeBackCorner(): boolean {
  const start = ui.wallStart;
  if (!start) return false;
  const last = (state.walls ?? []).find((w) => w.id === chainWallIds[chainWallIds.length - 1]);
  if (!last || last.x2 !== start.x || last.y2 !== start.y) {
    endWallChain();
    requestBoardFrame();
    return true;
  }
  chainWallIds.pop();
  ui.wallStart = { x: last.x1, y: last.y1 };
  changeTable({ geometry: true }, (table) => {
    table.walls = (table.walls ?? []).filter((w) => w.id !== last.id);
  });
  return true;
}

/** The eraser takes a light first, then a door, then a wall; over nothing the press pans. */
function erase(p: BoardPoint): ToolPress {
  const light = lightAt(state.sources, p);
  if (light) {
    deleteLight(light);
    return true;
  }
  const door = doorAt(state.doors, p, ui.view.s);
  const wall = door ? undefined : wallAt(state.walls, p, ui.view.s);
  if (!door && !wall) return 'pan';
  changeTable({ geometry: true }, (table) => {
    if (door) table.doors = (table.doors ?? []).filter((d) => d !== door);
    if (wall) table.walls = (table.walls ?? []).filter((w) => w !== wall);
  });
  return true;
}

function endLightDrag(): void {
  if (!lightDrag) return;
  lightDrag = null;
  changeTable({ lights: true });
}

function grabLight(light: DeepReadonly<LightSource>, p: BoardPoint): void {
  ui.selectedLightId = light.id;
  lightDrag = { light, ox: p.x - light.x, oy: p.y - light.y };
  routines.renderMapEditor();
}

export function editorPointerDown(_event: PointerEvent, p: BoardPoint): ToolPress {
  const tool = ui.editorTool;
  if (tool === 'wall' || tool === 'door') {
    placeCorner(p);
    return true;
  }
  if (tool === 'erase') return erase(p);
  const light = lightAt(state.sources, p);
  if (light) {
    grabLight(light, p);
    return true;
  }
  if (tool === 'select') {
    const door = doorAt(state.doors, p, ui.view.s);
    if (door) {
      changeTable({ geometry: true }, (table) => {
        const own = table.doors?.find((d) => d === door);
        if (own) own.open = !own.open;
      });
      return true;
    }
    ui.selectedLightId = null;
    routines.renderMapEditor();
    return 'pan';
  }
  if (!isLightTool(tool)) return false;
  const placed: LightSource = { id: makeId('s'), type: tool, x: p.x, y: p.y, r: LIGHT_KINDS[tool].r };
  changeTable({ lights: true }, (table) => {
    (table.sources ??= []).push(placed);
  });
  grabLight(placed, p);
  return true;
}

/** The editor's handler in the board's dispatcher; the map tool has its own, next in line. */
export const editorToolHandler: ToolHandler = {
  down(event, p) {
    if (!ui.editMode || ui.editorTool === 'map') return false;
    return editorPointerDown(event, p);
  },
  move(_event, p) {
    if (!lightDrag) return;
    const { light, ox, oy } = lightDrag;
    changeTable(
      { lights: true },
      (table) => {
        const own = table.sources?.find((l) => l === light);
        if (!own) return;
        own.x = p.x - ox;
        own.y = p.y - oy;
      },
      { save: false },
    );
  },
  up: endLightDrag,
  // A right press keeps the light where it was dragged to: nothing half-made is left to drop.
  cancel: endLightDrag,
};
