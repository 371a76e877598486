// The one table state of the page and the interface globals beside it.
import type { ViewTransform } from '../model/board';
import type { DeepReadonly } from '../model/readonly';
import { initialTableState, type TableState } from '../model/table';

export { initialTableState, type TableState };

/** The open table as readers see it; it changes only through `changeTable`. */
export type ReadonlyTable = DeepReadonly<TableState>;

export const CELL_SIZE = 64;
export const DEMO_MAP_COLS = 19;
export const DEMO_MAP_ROWS = 15;
export const INK_COLORS = ['#c4524a', '#e7c77c', '#f2ede0', '#6a9be0'] as const;

/**
 * The one table state; its identity never changes, merges copy into it. Only the write path
 * (`table-changes.ts`) and tests take it writable: the import check holds them to that.
 */
export const writableTable: TableState = initialTableState();

/** The one table state, read-only: change it through `changeTable`. */
export const state: ReadonlyTable = writableTable;

/**
 * Copies the incoming object's top-level fields over the table's. A field the incoming object
 * lacks keeps its current value, so no merge removes a field.
 */
export function mergeIntoTable(table: TableState, incoming: Partial<TableState> | null | undefined): void {
  if (!incoming || typeof incoming !== 'object') return;
  for (const key of Object.keys(incoming) as (keyof TableState)[]) {
    if (key === ('__proto__' as keyof TableState)) continue;
    (table as unknown as Record<string, unknown>)[key] = incoming[key];
  }
}

/** The table takes exactly the incoming table's fields; its identity stays. */
export function replaceTable(table: TableState, incoming: TableState): void {
  const target = table as unknown as Record<string, unknown>;
  for (const key of Object.keys(target)) if (!Object.hasOwn(incoming, key)) delete target[key];
  mergeIntoTable(table, incoming);
}

export type BoardTool = 'select' | 'ruler' | 'cone' | 'circle' | 'line' | 'draw' | 'note' | 'erase' | 'vfx';
export type EditorTool = 'map' | 'select' | 'wall' | 'door' | 'erase' | 'torch' | 'brazier' | 'candle' | 'magic';

/** What the user is doing right now; never saved with the table. */
export const ui: {
  selectedTokenId: number | null;
  sheetTokenId: number | null;
  /** The token picked for the quick view of the "Fiche" tab, null for none. */
  quickViewTokenId: number | null;
  view: ViewTransform;
  advantageMode: 1 | -1 | 0;
  fogBrushMode: false | 'reveal' | 'hide';
  playerView: boolean;
  editMode: boolean;
  editorTool: EditorTool;
  selectedLightId: string | null;
  selectedMapId: string | null;
  boardTool: BoardTool;
  wallStart: { x: number; y: number } | null;
  hoverPoint: { x: number; y: number } | null;
  /** The side column's tab: "fiche", "group", "beasts" or "journal". */
  sideTab: string;
} = {
  selectedTokenId: null,
  sheetTokenId: null,
  quickViewTokenId: null,
  view: { x: 0, y: 0, s: 1 },
  advantageMode: 0,
  fogBrushMode: false,
  playerView: false,
  editMode: false,
  editorTool: 'torch',
  selectedLightId: null,
  selectedMapId: null,
  boardTool: 'select',
  wallStart: null,
  hoverPoint: null,
  sideTab: 'group',
};

/** Read once at start-up: a later change of the preference applies at the next page load. */
export const reducedMotion: boolean =
  typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
