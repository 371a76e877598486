// What the effects tool holds for this page: the panel's choices, the area being dragged and the
// action's aim waiting for a click. Never saved.
import type { EffectArea, EffectShape } from './catalogue';

export interface EffectAim {
  fx: string;
  sh: EffectShape;
  /** Size in metres (circles, cones, lines). */
  m: number;
  stay: boolean;
  /** Centre of the acting token's square, null when it is not on the board. */
  from: { x: number; y: number } | null;
  /** Half the side of that square, px. */
  r: number;
  name: string;
}

export const vfxTool: { sh: EffectShape; fx: string; stay: boolean; open: boolean } = {
  sh: 'circle',
  fx: 'feu',
  stay: false,
  open: false,
};

export const effectTool: { sketch: EffectArea | null; pendingAim: EffectAim | null } = { sketch: null, pendingAim: null };
