// Records of the board: marks, the turn's starting point and views.
import type { TokenLayer } from './token';

/** World pixels per grid cell: tokens keep their place and size in cells, everything else on the board in world pixels. */
export const CELL_SIZE = 64;

/** Board pan and zoom: screen = world × s + (x, y). */
export interface ViewTransform {
  x: number;
  y: number;
  s: number;
}

/** A template, stroke, note or lasting effect zone; `kind` decides which other fields it has. */
export interface Mark {
  /** "m" + `makeId` suffix; "v" + suffix for a lasting zone. */
  id: string;
  /** "circle", "cone", "line" (templates), "draw" (stroke), "note" or "vfx" (lasting zone). */
  kind: 'circle' | 'cone' | 'line' | 'draw' | 'note' | 'vfx' | string;
  /** Origin of a template, note or zone, world px. */
  x?: number;
  y?: number;
  /** End point of a template or zone, world px. */
  ex?: number;
  ey?: number;
  /** Stroke points as a flat list x0, y0, x1, y1…, whole world pixels. */
  pts?: number[];
  /** One of the ink colours. */
  color?: string;
  /** Note text, 1–80 characters. */
  text?: string;
  /** Zone shape ("circle" for a burst). */
  sh?: string;
  /** Zone effect key. */
  fx?: string;
  /** User id of whoever cast the zone; null in local mode. */
  owner?: string | null;
  /** Board layer; absent is the tokens layer. */
  layer?: TokenLayer;
}

/** Where the current combatant stood when its turn began (movement meter origin). */
export interface TurnPosition {
  /** Token id. */
  id: number;
  /** Its cells when the turn started. */
  x: number;
  y: number;
  /** The round then. */
  r: number;
}

/** The view the game master imposes on players. */
export interface CameraView {
  /** World px of the point at the centre of the free board area. */
  x: number;
  y: number;
  /** Zoom. */
  s: number;
}

/** A burst of rings at a spot of the board; never saved, it lives 2.6 s. */
export interface Ping {
  /** Spot, world px. */
  x: number;
  y: number;
  /** "#rrggbb". */
  color: string;
  /** Who pinged; may be empty. */
  name: string;
  /** Arrival on the page clock, ms. */
  t: number;
}
