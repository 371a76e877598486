// What the debug object reaches in features that own it, and what each answers until provided.
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';

export interface DebugRoutines {
  /** The game master's projection waiting to be published, as JSON text; empty when none. */
  pendingProjectionJson(): string;
  /** The journal's view state. */
  journalViewState(): unknown;
  /** The campaign creation wizard's state. */
  wizardState(): unknown;
  /** Plays the campaign opening overlay. */
  playCampaignOpening(title: string): void;
  /** Each generated token frame: its key, its picture's address and its scale. */
  generatedFrames(): [string, string, number][];
  /** Plays a visual effect once over an area. */
  playVfx(area: Record<string, unknown>): void;
  /** The visual-effect catalogue. */
  vfxCatalogue(): unknown;
  /** Arms the aim of a sheet action for the token. */
  aim(token: ReadonlyToken, action: unknown): void;
}

declare module '../core/routines' {
  interface Routines extends DebugRoutines {}
}

export const DEBUG_FALLBACKS: DebugRoutines = {
  pendingProjectionJson: () => '',
  journalViewState: () => null,
  wizardState: () => null,
  playCampaignOpening: NOOP,
  generatedFrames: () => [],
  playVfx: NOOP,
  vfxCatalogue: () => [],
  aim: NOOP,
};
