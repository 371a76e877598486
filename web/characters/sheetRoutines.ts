// What the sheet window and the quick view provide and call, and what each answers until provided.
// Later features fill the stand-ins: the custom sheet, the cropper, the library, frames and effects.
import type { Attack, SheetAbility } from './types';
import type { SheetParts } from './dndSheet';
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';
import type { DeepReadonly } from '../model/readonly';

export interface SheetRoutines {
  /** The open sheet's computed values filled in place, without a rebuild. */
  refreshSheetValues(): void;
  /** Redraws the side tab shortly after the last call, unless a field of the side column has the focus. */
  scheduleQuickViewRefresh(): void;
  /** Fills the side column with its current tab, leaving the sheet window as it is. */
  renderSideTab(): void;
  /** The side column's tab bar, first in every tab. */
  sideTabsHtml(): string;
  /** Opens the cropper again on the token's source image. */
  recropPortrait(token: ReadonlyToken): void;
  /** Keeps a copy of the character in the user's own library. */
  saveCharacterToLibrary(token: ReadonlyToken): void;
  /** The custom rules' sheet markup in its columns' parts, and its computed values filled in place. */
  renderCustomSheet(token: ReadonlyToken): SheetParts;
  refreshCustomSheetValues(token: ReadonlyToken): void;
  /** Fetches the code of the custom sheet; the sheet window waits for it before it shows a sheet. */
  loadCustomSheet(): Promise<void>;
  /** The frame picker and the token effects of the tracking section. */
  framePickerHtml(token: ReadonlyToken): string;
  tokenEffectsHtml(token: ReadonlyToken): string;
  /** The visual-effect fields of an attack's or ability's editor, bound under `path`. */
  actionEffectFieldsHtml(path: string, action: DeepReadonly<Attack> | DeepReadonly<SheetAbility>): string;
  /** The token-effect and frame controls of the sheet body; true when the event was theirs. */
  handleEffectControl(event: Event): boolean;
}

declare module '../core/routines' {
  interface Routines extends SheetRoutines {}
}

const EMPTY = () => '';

export const SHEET_FALLBACKS: SheetRoutines = {
  refreshSheetValues: NOOP,
  scheduleQuickViewRefresh: NOOP,
  renderSideTab: NOOP,
  sideTabsHtml: EMPTY,
  recropPortrait: NOOP,
  saveCharacterToLibrary: NOOP,
  renderCustomSheet: () => ({ left: '<p class="hint">Fiche personnalisée indisponible.</p>', sections: [] }),
  refreshCustomSheetValues: NOOP,
  loadCustomSheet: () => Promise.resolve(),
  framePickerHtml: EMPTY,
  tokenEffectsHtml: EMPTY,
  actionEffectFieldsHtml: EMPTY,
  handleEffectControl: () => false,
};
