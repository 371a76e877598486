// What the board's gestures and labels keep between frames; never saved with the table.
import type { ReadonlyToken } from '../core/helpers';
import type { Layer } from './geometry';

export interface GroupMember {
  t: ReadonlyToken;
  sx: number;
  sy: number;
}

export type DragState =
  | { kind: 'locked' }
  | { kind: 'pan'; px: number; py: number; vx: number; vy: number; btn: number; moved: boolean }
  | { kind: 'tok'; token: ReadonlyToken; ox: number; oy: number; sx: number; sy: number; group: GroupMember[] }
  | { kind: 'box'; x0: number; y0: number; x1: number; y1: number; px: number; py: number; add: boolean; moved: boolean }
  | { kind: 'hsize'; token: ReadonlyToken; s0: number }
  | { kind: 'hrot'; token: ReadonlyToken; r0: number }
  | { kind: 'tool' };

export interface LabelRequest {
  token: ReadonlyToken;
  cx: number;
  cy: number;
  r: number;
  down: boolean;
  layer: Layer;
}

export const board: {
  activeLayer: Layer;
  selectedTokenIds: Set<number>;
  dragState: DragState | null;
  spaceHeld: boolean;
  altHeld: boolean;
  lastRightPanAt: number;
  labelFade: Map<number, number>;
  pendingLabels: LabelRequest[];
} = {
  activeLayer: 'tok',
  selectedTokenIds: new Set(),
  dragState: null,
  spaceHeld: false,
  altHeld: false,
  lastRightPanAt: -Infinity,
  labelFade: new Map(),
  pendingLabels: [],
};
