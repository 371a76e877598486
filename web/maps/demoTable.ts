// The demonstration crypt filled into a table that has none of its own.
import { DEMO_MAP_COLS, DEMO_MAP_ROWS, CELL_SIZE, state, ui, type TableState } from '../core/state';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { fitView } from '../board/canvas';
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

/**
 * Only a missing list is replaced: a table with walls of its own, even none, keeps them. Called
 * on a table being changed (a table coming in), whose record tells the views.
 */
export function fillDemoCrypt(table: TableState): void {
  table.maps ??= [buildDemoMap()];
  table.walls ??= makeDemoWalls();
  table.doors ??= makeDemoDoors();
  table.sources ??= makeDemoLights();
  paintDemoMap();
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
  ui.selectedMapId = 'demo';
  changeTable({ maps: true, geometry: true, lights: true }, (table) => {
    table.maps = [buildDemoMap(), ...(table.maps ?? [])];
    (table.walls ??= []).push(...makeDemoWalls());
    (table.doors ??= []).push(...makeDemoDoors());
    (table.sources ??= []).push(...makeDemoLights());
  });
  fitView();
  routines.showSystemLine('La crypte des gobelins est posée sur le plateau.');
}
