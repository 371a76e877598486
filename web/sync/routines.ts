// What the saving and the online play provide to the other features, and what each answers
// until they install: offline, a server call fails with the text the chat shows.
import type { Token } from '../model/token';
import type { ChatMessage } from '../model/chat';
import type { Door } from '../model/vision';
import { deny, NOOP } from '../core/routines';

const NO_SERVER_TEXT = 'pas de connexion au serveur';

export interface SyncRoutines {
  doSave(): void;
  startLocalMode(): void | Promise<void>;
  startSpectator(watchKey: string): void | Promise<void>;
  loadProfile(user: { id: string; email?: string }): Promise<void>;
  /** A received table, not yet repaired: anything may be missing or of the wrong kind. */
  applyRemoteState(incoming: unknown): void;
  /** Whether this participant may move the token (a permission: denied until provided). */
  canControl(token: Token): boolean;
  broadcast(event: string, payload: unknown): void;
  broadcastMove(token: Token): void;
  /** A player's door toggle, sent for the game master to apply. */
  broadcastDoor(door: Door): void;
  /** Online insert of a chat row: the server's error message, or null once it is stored. */
  sendChatRow(message: ChatMessage): Promise<string | null>;
  /** Online removal of a chat row: the server's error message, or how many rows went. */
  deleteChatRow(rowId: number): Promise<{ error: string | null; deleted: number }>;
  /** Members of the online campaign, oneself included; empty offline. */
  chatMembers(): { id: string; name: string; role: string }[];
  /** At table entry: the table as it opens is the last version, so none is kept before a change. */
  takeVersionBaseline(): void;
  /** Redraws the backups section while it is shown. */
  renderBackups(): void;
  /** Opens the backups section of the settings. */
  showBackups(): void;
}

declare module '../core/routines' {
  interface Routines extends SyncRoutines {}
}

export const SYNC_FALLBACKS: SyncRoutines = {
  doSave: NOOP,
  startLocalMode: NOOP,
  startSpectator: NOOP,
  loadProfile: async () => undefined,
  applyRemoteState: NOOP,
  canControl: deny,
  broadcast: NOOP,
  broadcastMove: NOOP,
  broadcastDoor: NOOP,
  sendChatRow: async () => NO_SERVER_TEXT,
  deleteChatRow: async () => ({ error: NO_SERVER_TEXT, deleted: 0 }),
  chatMembers: () => [],
  takeVersionBaseline: NOOP,
  renderBackups: NOOP,
  showBackups: NOOP,
};
