// What the saving and the online play provide to the other features, and what each answers
// until they install: offline, a server call fails with the text the chat shows.
import type { ChatMessage } from '../model/chat';
import type { Door } from '../model/vision';
import type { RulesSystem } from '../model/campaign';
import type { SyncStatus } from '../core/session';
import type { ChangeRecord } from '../core/table-changes';
import { deny, NOOP } from '../core/routines';
import { tokenById, type ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import type { DeltaOutcome, PublicationLabel } from './publicationLabel';

const NO_SERVER_TEXT = 'pas de connexion au serveur';

export interface SyncRoutines {
  doSave(): void;
  startLocalMode(): void | Promise<void>;
  startSpectator(watchKey: string): void | Promise<void>;
  loadProfile(user: { id: string; email?: string }): Promise<void>;
  /** A received table, not yet repaired: anything may be missing or of the wrong kind. `label`: the publication it is, when known. */
  applyRemoteState(incoming: unknown, label?: PublicationLabel | null): void;
  /** "delta": what changed of the game master's projection, numbered `label`. */
  applyStateDelta(label: PublicationLabel, text: unknown): DeltaOutcome;
  /** Whether this page's table already holds all of publication `label`. */
  holdsPublication(label: PublicationLabel | null): boolean;
  /** Whether this participant may move the token (a permission: denied until provided). */
  canControl(token: ReadonlyToken): boolean;
  broadcast(event: string, payload: unknown): void;
  broadcastMove(token: ReadonlyToken): void;
  /** A player's door toggle, sent for the game master to apply. */
  broadcastDoor(door: DeepReadonly<Door>): void;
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
  /** Opens a campaign the user belongs to (the router's `c` parameter). */
  openCampaign(campaignId: string): void | Promise<void>;

  // The live play's part of an online table, called by the save entry and the campaign opening.
  /** The role's online path for a table just serialized: the game master's publication and saves, a player's writes. */
  persistOnline(serialized: string): void;
  /**
   * What players see of the game master's changes goes to them: `record`, a change about to be
   * saved, before his own views follow it; without one, at a save, before his table is written out.
   */
  publishChanges(record?: ChangeRecord): void;
  /** The game master's table waiting to be published and saved. */
  setPendingState(serialized: string): void;
  /** Sends the game master's pending table to the players now. */
  publishState(): void;
  /** Writes the game master's table to the backend now. */
  saveCampaignState(): Promise<void>;
  /** The save status and its line under the chat: "wait", "ok", "err", or "" for none. */
  setSyncStatus(status: SyncStatus): void;
  loadMembers(): Promise<void>;
  /** The campaign's recent chat lines, oldest first. */
  loadRecentMessages(): Promise<ChatMessage[]>;
  joinCampaignChannel(): void;
  /** A player's board shows the scene his party (or he alone) stands in. */
  followPartyScene(): void;
  /** A player's own pending token writes, applied over the loaded table. */
  applyOwnPlayerTokenRows(): Promise<void>;
  /**
   * The game master applies players' pending token writes: the rows given (a change feed's new
   * row, not yet checked), or without any, every pending row read from the backend.
   */
  applyPlayerTokenRows(rows?: unknown[]): Promise<void>;

  // Handlers of the campaign channel's events. The channel has already checked the sender's
  // right to send the event; the payload is as received and not yet checked.
  /** "mv": a token dragged by a peer. */
  applyMove(payload: unknown): void;
  /** "door": a player's door toggle, applied by the game master. */
  applyDoorRequest(payload: unknown): void;
  /** "mine": a player's own tokens, merged by the game master; `userId` is the checked sender. */
  mergeMine(userId: string, tokens: unknown): void;
  /** "refetch": a player re-reads the published table, too large for the channel; it holds publication `label` at least. */
  refetchPublicState(label?: PublicationLabel | null): void | Promise<void>;
  /** A token by id on the table, in the reserve or in another scene. */
  findTokenAnywhere(id: unknown): ReadonlyToken | undefined;
  /**
   * Online: stores an image (a data URL) in the campaign's image store under the key and answers
   * its public address, or null when the store refuses it.
   */
  publishImage(key: string, dataUrl: string): Promise<string | null>;
  /** Fills the spectator-link block of the settings' players section (#gsSpect). */
  renderSpectatorLink(): Promise<void>;
  /** Public address of an uploaded file of the open campaign; offline, the key itself. */
  publicAssetUrl(key: string): string;
  /** Whether the member is connected to the campaign's channel now. */
  isMemberPresent(userId: string): boolean;
  /** The example custom rules system a new custom campaign starts from. */
  defaultRulesSystem(): RulesSystem;
  /** Opens the settings dialog on one of its sections. */
  openSettings(section: string): void;
  loadJournal(): void | Promise<void>;
  /** The discovery guide starts by itself for a user who never saw it. */
  startGuideIfNew(): void;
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
  applyStateDelta: () => 'held',
  holdsPublication: () => false,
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
  openCampaign: NOOP,
  persistOnline: NOOP,
  publishChanges: NOOP,
  setPendingState: NOOP,
  publishState: NOOP,
  saveCampaignState: async () => undefined,
  setSyncStatus: NOOP,
  loadMembers: async () => undefined,
  loadRecentMessages: async () => [],
  joinCampaignChannel: NOOP,
  followPartyScene: NOOP,
  applyOwnPlayerTokenRows: async () => undefined,
  applyPlayerTokenRows: async () => undefined,
  applyMove: NOOP,
  applyDoorRequest: NOOP,
  mergeMine: NOOP,
  refetchPublicState: NOOP,
  findTokenAnywhere: tokenById,
  publishImage: async () => null,
  publicAssetUrl: (key) => key,
  renderSpectatorLink: async () => undefined,
  isMemberPresent: () => false,
  defaultRulesSystem: () => ({ id: 'custom' }),
  openSettings: NOOP,
  loadJournal: NOOP,
  startGuideIfNew: NOOP,
};
