// What the accounts and the lobby provide to the router and the table, and what each answers until
// it installs.
import { NOOP } from '../core/routines';

export interface LobbyRoutines {
  loadOAuthProviders(): void | Promise<void>;
  renderAccount(): void;
  joinByInvite(codeOrLink: string): void | Promise<void>;
  /** Saves the map selected in the cartographer's workshop, with what lies on it, to the library. */
  saveSelectedMapToLibrary(): void | Promise<void>;
  /** Leaves the table for the user's campaigns, where the notice is shown. */
  leaveTable(notice: string): void | Promise<void>;
}

declare module '../core/routines' {
  interface Routines extends LobbyRoutines {}
}

export const LOBBY_FALLBACKS: LobbyRoutines = {
  loadOAuthProviders: NOOP,
  renderAccount: NOOP,
  joinByInvite: NOOP,
  saveSelectedMapToLibrary: NOOP,
  leaveTable: NOOP,
};
