// Widths of the two side columns and the room they leave the board: the arithmetic behind the
// resizable layout, free of the page so it can be checked on its own.

export interface ColumnWidths {
  /** Chat column, px. */
  c: number;
  /** Side column, px. */
  s: number;
}
export type Column = keyof ColumnWidths;

export const COLUMN_DEFAULTS: Readonly<ColumnWidths> = { c: 340, s: 360 };
export const COLUMN_MIN: Readonly<ColumnWidths> = { c: 260, s: 290 };
export const COLUMN_MAX = 720;
/** The board keeps at least this much between the columns while one is dragged wider. */
export const BOARD_MIN_WIDTH = 420;
/** Gap between a column and the window edge, also added to its inset. */
export const COLUMN_GAP = 12;
/** What a folded column still takes: room for its fold button at the window edge. */
export const FOLDED_INSET = 30;
/** Below this free width the dice bar's labelled toggles shrink to their icons. */
export const NARROWMAP_BELOW = 760;

function isUsableWidth(column: Column, value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= COLUMN_MIN[column] && value <= COLUMN_MAX;
}

/**
 * The stored widths merged over the defaults. Each width is taken on its own: one that is not a
 * number a drag could have produced falls back to its default instead of breaking the layout.
 */
export function readColumnWidths(stored: string | null): ColumnWidths {
  const widths = { ...COLUMN_DEFAULTS };
  let parsed: unknown = null;
  try {
    parsed = stored ? JSON.parse(stored) : null;
  } catch {
    return widths;
  }
  if (!parsed || typeof parsed !== 'object') return widths;
  for (const column of ['c', 's'] as const) {
    const value = (parsed as Record<string, unknown>)[column];
    if (isUsableWidth(column, value)) widths[column] = value;
  }
  return widths;
}

/** The width a drag may give a column, given the window width taken when the drag began. */
export function clampColumnWidth(column: Column, proposed: number, windowWidth: number, otherWidth: number): number {
  const upper = Math.min(COLUMN_MAX, windowWidth - otherWidth - BOARD_MIN_WIDTH);
  return Math.round(Math.max(COLUMN_MIN[column], Math.min(upper, proposed)));
}

/**
 * The widths the columns are shown at in a window of this width: the stored ones, narrowed towards
 * their minimums, in proportion to what each can give, where they would leave the board less than
 * its minimum width. The stored widths stay for a wider window.
 */
export function fittedColumnWidths(widths: ColumnWidths, windowWidth: number, folded: { c: boolean; s: boolean }): ColumnWidths {
  // Measured as a drag measures it (clampColumnWidth): between the columns, gaps not counted.
  const shown = (column: Column) => (folded[column] ? FOLDED_INSET : widths[column]);
  const free = windowWidth - shown('c') - shown('s');
  const slack = (column: Column) => (folded[column] ? 0 : Math.max(0, widths[column] - COLUMN_MIN[column]));
  const total = slack('c') + slack('s');
  const short = BOARD_MIN_WIDTH - free;
  if (short <= 0 || total === 0) return { ...widths };
  const give = (column: Column) => Math.round((slack(column) / total) * Math.min(short, total));
  return { c: widths.c - give('c'), s: widths.s - give('s') };
}

export function columnInset(width: number, folded: boolean): number {
  return folded ? FOLDED_INSET : width + COLUMN_GAP;
}

export function isNarrowMap(windowWidth: number, leftInset: number, rightInset: number): boolean {
  return windowWidth - leftInset - rightInset < NARROWMAP_BELOW;
}
