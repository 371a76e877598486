// What the characters provide to the other features, and what each answers until they install.
import type { Token } from './types';
import type { ReadonlyToken } from '../core/helpers';
import { deny, NOOP } from '../core/routines';
import { renderTabStandIn } from './sideTabs';

export interface CharactersRoutines {
  normalizeSheet(token: Token): void;
  /** The token as its sheet shows under the table's rules: itself, or a repaired copy (`shownSheetToken`). */
  shownSheetToken(token: ReadonlyToken): ReadonlyToken;
  renderSide(): void;
  renderSheet(): void;
  openSheet(tokenId: number): void;
  showQuickView(tokenId: number): void;
  /** Moves a token from the table to the reserve. */
  stowToken(token: ReadonlyToken): void;
  /**
   * Whether tokens can go to the reserve from the board, by a drop on the side column or the
   * Delete key; until both exist nothing offers or promises it.
   */
  canStowTokens(): boolean;
  useAbility(token: ReadonlyToken, index: number): void;
  /** Makes the token a player character (pj) or a non-player one. */
  setPlayerCharacter(token: ReadonlyToken | undefined, pj: boolean): void;
  drawConditionBadges(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number): void;
  /** The badges the token shows, by name, and how far they reach from its centre; null while it shows none. */
  conditionBadgesExtent(token: ReadonlyToken, r: number): { key: string; reach: number } | null;

  /** The sheet window and its dock, shown or hidden for the open token. */
  renderSheetWindow(): void;
  /** Fills the side column with the "Fiche" tab. */
  renderQuickView(): void;
  /** A roll asked from a sheet: kind "init", "check", "save", "skill", "spell" or "atk". */
  rollFromSheet(kind: string, arg: string, token?: ReadonlyToken): void;
  /** Condition durations count down as the token's turn begins; the token is taken inside a change of the table. */
  tickConditions(token: Token): void;
  /** Cuts and stores a portrait from a decoded image; `crop` is the previous cut, if any. */
  openCropper(token: ReadonlyToken, image: HTMLImageElement, source: string, crop: ReadonlyToken['crop'] | null, isNew: boolean): void;
  /** The creation row's "Créer". */
  createToken(): void;
  /** The tracking section's damage (−1) or healing (+1) of the amount typed. */
  applyDamageOrHealing(sign: number): void;
  /** Puts a reserve token (or a copy) on the table; without a position, near the view's centre. */
  placeFromRoster(tokenId: number, x?: number, y?: number, copy?: boolean, forPlayer?: boolean): void;
  /** The game master's side of a player's "place" event. */
  placeForPlayer(userId: unknown, tokenId: unknown, x: unknown, y: unknown): void;
}

declare module '../core/routines' {
  interface Routines extends CharactersRoutines {}
}

export const CHARACTERS_FALLBACKS: CharactersRoutines = {
  normalizeSheet: NOOP,
  shownSheetToken: (token) => token,
  renderSide: NOOP,
  renderSheet: NOOP,
  openSheet: NOOP,
  showQuickView: NOOP,
  stowToken: NOOP,
  canStowTokens: deny,
  useAbility: NOOP,
  setPlayerCharacter: NOOP,
  drawConditionBadges: NOOP,
  conditionBadgesExtent: () => null,
  renderSheetWindow: NOOP,
  renderQuickView: renderTabStandIn,
  rollFromSheet: NOOP,
  tickConditions: NOOP,
  openCropper: NOOP,
  createToken: NOOP,
  applyDamageOrHealing: NOOP,
  placeFromRoster: NOOP,
  placeForPlayer: NOOP,
};
