// Records of the vision geometry and lights.

/** A segment that blocks sight from both sides, in world pixels. */
export interface Wall {
  /** `makeId`("w"). */
  id: string;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** A door blocks sight like a wall while it is closed. */
export interface Door {
  /** `makeId`("d"). */
  id: string;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  /** Open doors let sight through. */
  open: boolean;
}

export type LightKind = 'torch' | 'brazier' | 'candle' | 'magic';

/** A point light; its place in the list drives its flicker phase. */
export interface LightSource {
  /** `makeId`("l"). */
  id: string;
  /** Any other value is drawn and lit as a torch. */
  type: LightKind | string;
  /** The flame's centre, world pixels. */
  x: number;
  y: number;
  /** Radius in cells. */
  r: number;
}

/** Cells the game master revealed, keyed "column,row" (floor of world px ÷ 64); absent means hidden. */
export type RevealedCells = Record<string, 1>;

/** One browser's memory of the explored areas of a scene, kept in local storage under "tb-exp:". */
export interface ExplorationSnapshot {
  /** When it was written, ms since the epoch; the oldest go first when too many are kept. Absent counts as oldest. */
  t?: number;
  /** The world rectangle [X, Y, W, H] that the image covers. */
  b: [number, number, number, number];
  /** The table's `expReset` when it was taken. */
  r: number;
  /** The explored canvas as a WebP data URL. */
  img: string;
}
