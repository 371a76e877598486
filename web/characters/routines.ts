// What the characters provide to the other features, and what each answers until they install.
import type { Token } from './types';
import { NOOP } from '../core/routines';

export interface CharactersRoutines {
  normalizeSheet(token: Token): void;
  renderSide(): void;
  renderSheet(): void;
  openSheet(tokenId: number): void;
  showQuickView(tokenId: number): void;
  /** Moves a token from the table to the reserve. */
  stowToken(token: Token): void;
  useAbility(token: Token, index: number): void;
  drawConditionBadges(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void;
}

declare module '../core/routines' {
  interface Routines extends CharactersRoutines {}
}

export const CHARACTERS_FALLBACKS: CharactersRoutines = {
  normalizeSheet: NOOP,
  renderSide: NOOP,
  renderSheet: NOOP,
  openSheet: NOOP,
  showQuickView: NOOP,
  stowToken: NOOP,
  useAbility: NOOP,
  drawConditionBadges: NOOP,
};
