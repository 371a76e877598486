// What the characters provide to the other features, and what each answers until they install.
import type { Token } from './types';
import { deny, NOOP } from '../core/routines';

export interface CharactersRoutines {
  normalizeSheet(token: Token): void;
  renderSide(): void;
  renderSheet(): void;
  openSheet(tokenId: number): void;
  showQuickView(tokenId: number): void;
  /** Moves a token from the table to the reserve. */
  stowToken(token: Token): void;
  /**
   * Whether tokens can go to the reserve from the board, by a drop on the side column or the
   * Delete key; until both exist nothing offers or promises it.
   */
  canStowTokens(): boolean;
  useAbility(token: Token, index: number): void;
  /** Makes the token a player character (pj) or a non-player one. */
  setPlayerCharacter(token: Token, pj: boolean): void;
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
  canStowTokens: deny,
  useAbility: NOOP,
  setPlayerCharacter: NOOP,
  drawConditionBadges: NOOP,
};
