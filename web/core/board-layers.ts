// The board frame's stacking order. Each feature registers the layers it draws under its place
// here, so the whole order reads in one table and no frame code changes when a layer arrives.

/** Draws one layer of a frame; `time` is the animation frame's timestamp in milliseconds. */
export type BoardLayer = (ctx: CanvasRenderingContext2D, time: number) => void;

/**
 * Places in the frame, lowest first. Between `maps` and `ruler` a layer draws in world pixels,
 * the others in canvas pixels. A layer shown only at times checks its own condition.
 */
export const BOARD_LAYER_ORDER = {
  backdrop: 100,
  maps: 200,
  grid: 300, // when the grid is on
  doors: 400,
  darkness: 500,
  lightGlows: 550,
  lightIcons: 600,
  decorTokens: 700,
  marks: 800,
  markInProgress: 900,
  movementMeter: 1000,
  tokens: 1100,
  gmTokens: 1200, // in the game master's view only
  pendingLabels: 1300,
  vfx: 1400,
  targets: 1500,
  selectionBox: 1600,
  handles: 1700,
  fog: 1800, // when the fog is on
  notes: 1900, // outside the players' view only
  editorOverlays: 2000, // in edit mode only
  pings: 2100,
  ruler: 2200,
  vignette: 2300,
  weather: 2400,
  diceRoll: 2500,
} as const;

export interface RegisteredLayer {
  order: number;
  draw: BoardLayer;
}

const layers: RegisteredLayer[] = [];

/** Adds a layer at its place; layers of the same place draw in the order they registered. */
export function registerBoardLayer(order: number, draw: BoardLayer): void {
  const at = layers.findIndex((layer) => layer.order > order);
  layers.splice(at < 0 ? layers.length : at, 0, { order, draw });
}

/** The registered layers, lowest first. */
export function boardLayers(): readonly RegisteredLayer[] {
  return layers;
}

/**
 * Whether a layer at this place belongs to the ground: what lies under the tokens and everything
 * else that moves, kept from frame to frame while nothing on the board changes.
 */
export function isGroundLayer(order: number): boolean {
  return order <= BOARD_LAYER_ORDER.lightIcons;
}

/** Whether a ground layer at this place flickers: it is drawn again at every ambient step. */
export function isFlickeringLayer(order: number): boolean {
  return order >= BOARD_LAYER_ORDER.lightGlows && isGroundLayer(order);
}

/** Whether a layer at this place draws under the world transform (view offset and zoom). */
export function isWorldLayer(order: number): boolean {
  return order >= BOARD_LAYER_ORDER.maps && order <= BOARD_LAYER_ORDER.ruler;
}
