// Who is at the table on this page: the signed-in user and the role they play.
import type { CampaignRow } from '../model/campaign';

export type Role = 'local' | 'gm' | 'player';

export interface CurrentUser {
  id: string;
  email: string;
  name: string;
}

/** A member of the open campaign, as its members list reads. */
export interface Member {
  user_id: string;
  role: 'gm' | 'player';
  /** The profile's name; "Joueur" when the profile has none. */
  name: string;
}

export type SyncStatus = '' | 'wait' | 'ok' | 'err';

/** What the online table keeps for the page's life, whatever the role. */
export interface SessionState {
  /** Online mode: a campaign or a spectator table is open. */
  on: boolean;
  /** The campaign's realtime channel once joined (the client's channel object). */
  chan: unknown;
  /** User ids present on the channel, replaced at each presence sync. */
  online: Set<string>;
  members: Member[];
  /** The scene a received state last displayed; null until the first one. */
  lastScene: string | null;
  sync: SyncStatus;
  /** Token id → when the game master last merged a player's copy of it. */
  mineAt: Record<number, number>;
  /** Token id → when the game master last changed its effects himself. */
  gmTouch: Record<number, number>;
  /** A player token write error was already shown on this page. */
  ptWarned: boolean;
}

export const NET: SessionState = {
  on: false,
  chan: null,
  online: new Set(),
  members: [],
  lastScene: null,
  sync: '',
  mineAt: {},
  gmTouch: {},
  ptWarned: false,
};

export const session: {
  currentUser: CurrentUser | null;
  role: Role;
  /** A spectator is a read-only player holding a watch key. */
  spectator: boolean;
  /** The open campaign; null in local mode. Its id keys what this browser keeps per campaign. */
  currentCampaign: CampaignRow | null;
} = {
  currentUser: null,
  role: 'local',
  spectator: false,
  currentCampaign: null,
};

