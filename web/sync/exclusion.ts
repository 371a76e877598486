// A player the game master removed from the campaign: his page finds out from the members list
// (the server also closes his channel) and takes him back to his campaigns with a word of why.
import { routines } from '../core/routines';
import { session, type Member } from '../core/session';

export function removedText(campaignName: string): string {
  return `Le maître du jeu t’a retiré de la campagne « ${campaignName} ».`;
}

/** Whether a members list read without error leaves this page's player out of the campaign. */
export function wasRemoved(members: readonly Member[]): boolean {
  const me = session.currentUser?.id;
  if (session.role !== 'player' || session.spectator || !me) return false;
  return !members.some((member) => member.user_id === me);
}

export function leaveRemovedCampaign(): void {
  void routines.leaveTable(removedText(session.currentCampaign?.name ?? ''));
}
