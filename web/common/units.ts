// Board units shared by the rulers, the editor and the panels.
import { CELL_SIZE } from '../model/board';

const METRES_PER_CELL = 1.5;

/** Nearest grid corner when the table's grid is on; always a new point. */
export function snapToGrid(point: { x: number; y: number }, grid: boolean): { x: number; y: number } {
  if (!grid) return { x: point.x, y: point.y };
  return { x: Math.round(point.x / CELL_SIZE) * CELL_SIZE, y: Math.round(point.y / CELL_SIZE) * CELL_SIZE };
}

/** Metres with one decimal and a decimal comma, no unit: 64 px → "1,5", 128 px → "3". */
export function formatMetres(pixels: number): string {
  // The small nudge keeps a half written as 2.4999… in binary rounding up.
  const tenths = Math.round((pixels / CELL_SIZE) * METRES_PER_CELL * 10 + 1e-9);
  if (tenths % 10 === 0) return String(tenths / 10);
  return (tenths / 10).toFixed(1).replace('.', ',');
}
