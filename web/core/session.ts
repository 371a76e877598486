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
} = {
  currentUser: null,
  role: 'local',
  spectator: false,
  currentCampaign: null,
};

/** What the live play remembers between events on this page; never saved with the table. */
export const NET: {
  /** The scene the last received table displayed; null until one is applied. */
  lastScene: string | null;
  /** When this player last saved a change of his own (ms). */
  lastLocalEdit: number;
  /** Token id → when the game master last merged a player's copy of it (ms). */
  mineAt: Map<number, number>;
  /** Token id → when the game master last changed its effects himself (ms). */
  gmTouch: Map<number, number>;
  /** A failed write of this player's sheets was already shown once. */
  ptWarned: boolean;
  /** The backdrop last loaded from a received table. */
  lastBackdrop: unknown;
  /** JSON of the walls, doors and map placements last applied from a received table. */
  lastGeo: string;
  /** JSON of the camera lock last applied from a received table. */
  lastCam: string;
} = {
  lastScene: null,
  lastLocalEdit: 0,
  mineAt: new Map(),
  gmTouch: new Map(),
  ptWarned: false,
  lastBackdrop: undefined,
  lastGeo: '',
  lastCam: '',
};

/** The game master changed a token's effects himself: a player's copy leaves them alone a moment. */
export function noteEffectTouch(tokenId: number): void {
  if (session.role === 'gm') NET.gmTouch.set(tokenId, Date.now());
}
