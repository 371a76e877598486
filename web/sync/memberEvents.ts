// A player's channel events travel through one backend procedure, which checks that he belongs to
// the campaign and writes his user id into the payload: the hosted realtime service says nothing of
// who sent a broadcast, and lets only the game master broadcast directly. Our own server offers the
// same procedure, so both backends run this code.
import { session } from '../core/session';
import { backendClient } from './backend';

export const SEND_EVENT_PROCEDURE = 'send_campaign_event';
/** Where the procedure writes the sender; whatever the page put there is replaced. */
export const SENDER_FIELD = 'by';

/** What the client hands a broadcast callback; our own server adds the authenticated sender in meta. */
export interface BroadcastMessage {
  event: string;
  payload?: unknown;
  meta?: { sender?: unknown };
}

let sending: Promise<void> = Promise.resolve();

/**
 * Sent one after the other, as a direct broadcast would be: peers see a token's moves in the order
 * they were made, and its last position wins.
 */
export function sendMemberEvent(event: string, payload: unknown): void {
  const campaignId = session.currentCampaign?.id;
  const client = backendClient;
  if (!client || !campaignId) return;
  sending = sending.then(async () => {
    try {
      const { error } = await client.rpc(SEND_EVENT_PROCEDURE, { campaign_id: campaignId, event, payload });
      if (error) console.warn(`évènement « ${event} » non envoyé`, error.message);
    } catch (error) {
      console.warn(`évènement « ${event} » non envoyé`, error);
    }
  });
}

function stampOf(payload: unknown): unknown {
  return payload && typeof payload === 'object' ? (payload as Record<string, unknown>)[SENDER_FIELD] : undefined;
}

/**
 * Who sent a received event: our own server stamps every broadcast; on a hosted deployment the
 * procedure wrote the sender into the payload, and a broadcast without it can only be the game
 * master's.
 */
export function senderOf(message: BroadcastMessage): string | undefined {
  const stamped = message.meta?.sender ?? stampOf(message.payload);
  if (stamped !== undefined) return typeof stamped === 'string' ? stamped : undefined;
  return session.currentCampaign?.gm;
}

/** An event of this user's own that came back through the procedure, which delivers to everyone. */
export function isOwnEcho(message: BroadcastMessage): boolean {
  const me = session.currentUser?.id;
  return !!me && stampOf(message.payload) === me;
}

/** The payload as its sender built it, without the procedure's stamp. */
export function withoutStamp(payload: unknown): unknown {
  if (!payload || typeof payload !== 'object' || !(SENDER_FIELD in payload)) return payload;
  const { [SENDER_FIELD]: _stamp, ...fields } = payload as Record<string, unknown>;
  return fields;
}
