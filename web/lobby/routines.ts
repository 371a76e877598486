// What the accounts and the lobby provide to the start-up router, and what each answers until they install.
import { NOOP } from '../core/routines';

export interface LobbyRoutines {
  loadOAuthProviders(): void | Promise<void>;
  renderAccount(): void;
  joinByInvite(codeOrLink: string): void | Promise<void>;
}

declare module '../core/routines' {
  interface Routines extends LobbyRoutines {}
}

export const LOBBY_FALLBACKS: LobbyRoutines = {
  loadOAuthProviders: NOOP,
  renderAccount: NOOP,
  joinByInvite: NOOP,
};
