// The demonstration crypt filled into a table that has none of its own.
import { DEMO_MAP_COLS, DEMO_MAP_ROWS, CELL_SIZE, state, ui } from '../core/state';
import { routines } from '../core/routines';
import { announceChange, commitChange } from '../core/table-changes';
import { fitView } from '../board/canvas';
import { reloadExplorationMemory } from '../vision/fog';
import { makeDemoDoors, makeDemoLights, makeDemoWalls } from './demoCrypt';
import { paintDemoMap } from './demoPainter';
import type { MapTile } from './types';

export function buildDemoMap(): MapTile {
  return {
    id: 'demo',
    kind: 'demo',
    name: 'Crypte des Gobelins',
    x: 0,
    y: 0,
    w: DEMO_MAP_COLS * CELL_SIZE,
    h: DEMO_MAP_ROWS * CELL_SIZE,
    scale: 1,
  };
}

/** Only a missing list is replaced: a table with walls of its own, even none, keeps them. */
export function fillDemoCrypt(): void {
  state.maps ??= [buildDemoMap()];
  state.walls ??= makeDemoWalls();
  state.doors ??= makeDemoDoors();
  state.sources ??= makeDemoLights();
  paintDemoMap();
  announceChange({ geometry: true });
}

/**
 * The editor's "Crypte d’exemple": the crypt under every other map, with its walls, door and
 * torches, framed and chosen. Only once: its walls would otherwise be laid twice.
 */
export function placeDemoCrypt(): void {
  if ((state.maps ?? []).some((m) => m.kind === 'demo')) {
    routines.showSystemLine('La crypte d’exemple est déjà sur le plateau.');
    return;
  }
  state.maps = [buildDemoMap(), ...(state.maps ?? [])];
  (state.walls ??= []).push(...makeDemoWalls());
  (state.doors ??= []).push(...makeDemoDoors());
  (state.sources ??= []).push(...makeDemoLights());
  ui.selectedMapId = 'demo';
  reloadExplorationMemory();
  fitView();
  routines.renderMapEditor();
  commitChange({ geometry: true });
  routines.showSystemLine('La crypte des gobelins est posée sur le plateau.');
}
