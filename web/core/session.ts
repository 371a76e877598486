// Who is at the table on this page: the signed-in user and the role they play.
import type { CampaignRow } from '../model/campaign';

export type Role = 'local' | 'gm' | 'player';

export interface CurrentUser {
  id: string;
  email: string;
  name: string;
}

export const session: {
  currentUser: CurrentUser | null;
  role: Role;
  /** A spectator is a read-only player holding a watch key. */
  spectator: boolean;
  /** The open campaign; null in local mode. Its id keys what this browser keeps per campaign. */
  currentCampaign: CampaignRow | null;
  /** When the game master last edited each token's effects, ms since the epoch: a player's copy arriving soon after leaves them alone. */
  gmTouch: Map<number, number>;
} = {
  currentUser: null,
  role: 'local',
  spectator: false,
  currentCampaign: null,
  gmTouch: new Map(),
};
