// What the accounts, the lobby and the rules editor provide to one another and to the router, and
// what each answers until it installs.
import type { RulesSystem } from '../model/campaign';
import { NOOP } from '../core/routines';

/** What a button of the rules editor did: redraw, and maybe focus the new row of a list. */
export interface SystemEditorResult {
  act: 'rerender';
  focus?: string;
}

export interface LobbyRoutines {
  loadOAuthProviders(): void | Promise<void>;
  renderAccount(): void;
  joinByInvite(codeOrLink: string): void | Promise<void>;
  /** Saves the map selected in the cartographer's workshop, with what lies on it, to the library. */
  saveSelectedMapToLibrary(): void | Promise<void>;
  /** The table's default token frame picker, buttons carrying `data-deframe`. */
  defaultFramePickerHtml(): string;

  // The rules editor, shared by the wizard and the settings' style and rules sections.
  dndBaseRulesSystem(): RulesSystem;
  systemEditorHtml(system: RulesSystem, options?: { share?: boolean }): string;
  handleSystemEditorClick(system: RulesSystem, button: HTMLElement): SystemEditorResult | null;
  focusLastRowLabel(container: HTMLElement, list: string): void;
  bindSystemEditorInputs(container: HTMLElement, getSystem: () => RulesSystem | null, onChange: (rerender: boolean) => void): void;
  /** A template file, checked and cleaned; rejects with the reason it cannot be read. */
  readSystemFile(file: File): Promise<RulesSystem>;
  setPanelMode(mode: 'style' | 'regles'): void;
  renderSetPanel(): void;
}

declare module '../core/routines' {
  interface Routines extends LobbyRoutines {}
}

const NO_EDITOR_TEXT = 'l’éditeur de règles n’est pas disponible';

export const LOBBY_FALLBACKS: LobbyRoutines = {
  loadOAuthProviders: NOOP,
  renderAccount: NOOP,
  joinByInvite: NOOP,
  saveSelectedMapToLibrary: NOOP,
  defaultFramePickerHtml: () => '',
  dndBaseRulesSystem: () => ({ id: 'custom', name: 'D&D 5e' }),
  systemEditorHtml: () => '',
  handleSystemEditorClick: () => null,
  focusLastRowLabel: NOOP,
  bindSystemEditorInputs: NOOP,
  readSystemFile: async () => {
    throw new Error(NO_EDITOR_TEXT);
  },
  setPanelMode: NOOP,
  renderSetPanel: NOOP,
};
