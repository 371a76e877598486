// What the sheet window and the quick view provide and call, and what each answers until provided.
// Later features fill the stand-ins: the custom sheet, the cropper, the library, frames and effects.
import type { Attack, Token } from './types';
import { NOOP } from '../core/routines';

export interface SheetRoutines {
  /** The sheet window and its dock, shown or hidden for the open token. */
  renderSheetWindow(): void;
  /** The open sheet's computed values filled in place, without a rebuild. */
  refreshSheetValues(): void;
  /** Redraws the side tab shortly after the last call, unless a field of the side column has the focus. */
  scheduleQuickViewRefresh(): void;
  /** Fills the side column with the "Fiche" tab. */
  renderQuickView(): void;
  /** A roll asked from a sheet: kind "init", "check", "save", "skill", "spell" or "atk". */
  rollFromSheet(kind: string, arg: string, token?: Token): void;
  /** Condition durations count down as the token's turn begins. */
  tickConditions(token: Token): void;
  /** Fills the side column with its current tab, leaving the sheet window as it is. */
  renderSideTab(): void;
  /** Saves the token as one of the campaign's own creatures. */
  addToBestiary(token: Token): void;
  /** The side column's tab bar, first in every tab. */
  sideTabsHtml(): string;
  /** The creation row's "Créer". */
  createToken(): void;
  /** The tracking section's damage (−1) or healing (+1) of the amount typed. */
  applyDamageOrHealing(sign: number): void;
  /** Puts a reserve token (or a copy) on the table; without a position, near the view's centre. */
  placeFromRoster(tokenId: number, x?: number, y?: number, copy?: boolean, forPlayer?: boolean): void;
  /** The one entry of an initiative result (sheets, group rolls, the combat bar). */
  submitInitiative(token: Token | undefined, value: number): void;
  /** Cuts and stores a portrait from a decoded image; `crop` is the previous cut, if any. */
  openCropper(token: Token, image: HTMLImageElement, source: string, crop: Token['crop'] | null, isNew: boolean): void;
  /** Opens the cropper again on the token's source image. */
  recropPortrait(token: Token): void;
  /** Keeps a copy of the character in the user's own library. */
  saveCharacterToLibrary(token: Token): void;
  /** The custom rules' sheet markup, and its computed values filled in place. */
  renderCustomSheet(token: Token): string;
  refreshCustomSheetValues(token: Token): void;
  /** The frame picker and the token effects of the tracking section. */
  framePickerHtml(token: Token): string;
  tokenEffectsHtml(token: Token): string;
  /** The visual-effect fields of an attack's or ability's editor, bound under `path`. */
  actionEffectFieldsHtml(path: string, action: Attack): string;
  /** The token-effect and frame controls of the sheet body; true when the event was theirs. */
  handleEffectControl(event: Event): boolean;
}

declare module '../core/routines' {
  interface Routines extends SheetRoutines {}
}

const EMPTY = () => '';

export const SHEET_FALLBACKS: SheetRoutines = {
  renderSheetWindow: NOOP,
  refreshSheetValues: NOOP,
  scheduleQuickViewRefresh: NOOP,
  renderQuickView: NOOP,
  rollFromSheet: NOOP,
  tickConditions: NOOP,
  renderSideTab: NOOP,
  addToBestiary: NOOP,
  sideTabsHtml: EMPTY,
  createToken: NOOP,
  applyDamageOrHealing: NOOP,
  placeFromRoster: NOOP,
  submitInitiative: NOOP,
  openCropper: NOOP,
  recropPortrait: NOOP,
  saveCharacterToLibrary: NOOP,
  renderCustomSheet: () => '<p class="hint">Fiche personnalisée indisponible.</p>',
  refreshCustomSheetValues: NOOP,
  framePickerHtml: EMPTY,
  tokenEffectsHtml: EMPTY,
  actionEffectFieldsHtml: EMPTY,
  handleEffectControl: () => false,
};
