// Who is at the table on this page: the signed-in user and the role they play.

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
  /** The open campaign's id; null in local mode. */
  campaignId: string | null;
} = {
  currentUser: null,
  role: 'local',
  spectator: false,
  campaignId: null,
};
