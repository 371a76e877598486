// The campaign's realtime channel: its events, who is present, and the two change feeds (players'
// pending token writes for the game master, new chat rows for everyone).
import type { RealtimeChannel } from '@supabase/supabase-js';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { backendClient } from './backend';
import { CHANNEL_EVENTS, receiveEvent } from './channelEvents';
import { receiveMessageRow, type MessageRow } from './chatRows';
import { republishState } from './gmSaves';
import { followChannelStatus, onLinkLost, renderLink } from './link';
import { type BroadcastMessage, isOwnEcho, sendMemberEvent, senderOf, withoutStamp } from './memberEvents';
import { loadMembers, renderPresence } from './members';

export const CHANNEL_PREFIX = 'camp:';

let presenceCount = 0;

export function broadcast(event: string, payload: unknown): void {
  const chan = NET.chan as RealtimeChannel | null;
  if (session.spectator || !chan) return;
  if (session.role === 'gm') void chan.send({ type: 'broadcast', event, payload });
  else sendMemberEvent(event, payload);
}

function receiveBroadcast(message: BroadcastMessage): void {
  if (isOwnEcho(message)) return;
  receiveEvent(message.event, withoutStamp(message.payload), senderOf(message));
}

function onPresenceSync(chan: RealtimeChannel): void {
  const present = Object.keys(chan.presenceState());
  const grew = present.length > presenceCount;
  presenceCount = present.length;
  NET.online = new Set(present);
  if (present.some((id) => !NET.members.some((member) => member.user_id === id))) void loadMembers();
  else renderPresence();
  if (grew) republishState();
}

/** With the channel down nobody is known to be present: no dot stays green on a dead connection. */
function forgetPresence(): void {
  presenceCount = 0;
  NET.online = new Set();
  renderPresence();
}

function onSubscribed(chan: RealtimeChannel): void {
  void chan.track({ name: session.currentUser?.name ?? '', role: session.role });
  if (session.role === 'gm') broadcast('members', {});
  else broadcast('hello', {});
}

/** Pending changes of the game master reach the backend before the page may be thrown away. */
function flushOnLeave(): void {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') void routines.saveCampaignState();
  });
  window.addEventListener('pagehide', () => void routines.saveCampaignState());
}

export function joinCampaignChannel(): void {
  const campaignId = session.currentCampaign?.id;
  const userId = session.currentUser?.id;
  if (!backendClient || !campaignId || !userId || NET.chan) return;
  const filter = `campaign=eq.${campaignId}`;
  // Private: the backend lets only the campaign's members join and listen, and only its game master
  // broadcast directly (the others send through the procedure of memberEvents).
  const chan = backendClient.channel(CHANNEL_PREFIX + campaignId, {
    config: { broadcast: { self: false }, presence: { key: userId }, private: true },
  });
  for (const event of Object.keys(CHANNEL_EVENTS)) {
    chan.on('broadcast', { event }, (message) => receiveBroadcast(message as BroadcastMessage));
  }
  chan.on('postgres_changes', { event: '*', schema: 'public', table: 'player_tokens', filter }, (change) => {
    const row = change.new as Record<string, unknown> | undefined;
    if (session.role === 'gm' && row && row.token_id !== undefined && row.token_id !== null) void routines.applyPlayerTokenRows([row]);
  });
  chan.on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'messages', filter }, (change) => {
    receiveMessageRow(change.new as MessageRow);
  });
  chan.on('presence', { event: 'sync' }, () => onPresenceSync(chan));
  onLinkLost(forgetPresence);
  chan.subscribe((status) => {
    followChannelStatus(status);
    if (status === 'SUBSCRIBED') onSubscribed(chan);
    // The server closes the channel of a member the game master removed: the members list tells.
    else if (status === 'CLOSED') void loadMembers();
  });
  NET.chan = chan;
  renderLink();
  flushOnLeave();
}
