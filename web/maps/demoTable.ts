// The demonstration crypt filled into a table that has none of its own.
import { DEMO_MAP_COLS, DEMO_MAP_ROWS, CELL_SIZE, state } from '../core/state';
import { announceChange } from '../core/table-changes';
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
