// The aura's reach and colour, as its glow, its particles and its editor read them from a token
// that a peer may have filled with anything.
import { safeHexColor } from '../core/color';
import type { ReadonlyToken } from '../core/helpers';
import { CELL_SIZE as C } from '../core/state';

/** Aura radius beyond the token's edge, metres, so a peer's value never fills the page. */
export const MAX_AURA_METRES = 60;
const DEFAULT_AURA_METRES = 3;
export const DEFAULT_AURA_COLOR = '#e7c77c';

/** The aura's reach beyond the token's edge, metres: 3 when absent, zero or not a number. */
export function auraMetres(token: ReadonlyToken): number {
  const r = Number(token.auraR);
  if (!Number.isFinite(r) || r <= 0) return DEFAULT_AURA_METRES;
  return Math.min(MAX_AURA_METRES, r);
}

/** Outer radius of the aura in px from the token's centre. */
export function auraRadius(token: ReadonlyToken): number {
  return (auraMetres(token) / 1.5) * C + ((Number(token.size) || 1) * C) / 2;
}

/** Aura particles a second for an outer radius of L px: more for a wider ring, at most 40. */
export function auraRate(L: number): number {
  return Math.min(40, 6 + 2.2 * (L / C) ** 2);
}

/** The token's aura colour, "#rrggbb", or the default gold. */
export function auraColor(token: ReadonlyToken): string {
  return safeHexColor(String(token.auraC), DEFAULT_AURA_COLOR);
}
