// What a participant does with each event of the campaign channel, and from whom he accepts it.
// The sender is the user id the server stamps on the event, never anything the payload claims:
// a peer can write any payload, but not the stamp.
import { ownsToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { chat } from '../dice/feedState';
import { removeChatEntry } from '../dice/chatFeed';
import { republishState } from './gmSaves';
import { takeAnswer } from './playerWrites';
import { labelOf, type PublicationLabel } from './publicationLabel';

/** Who acts on an event: the game master, the players, or everyone. */
type Audience = 'gm' | 'player' | 'all';

interface EventRule {
  to: Audience;
  /** Whether this sender may send this payload; the handler never runs otherwise. */
  from(sender: string, payload: Record<string, unknown>): boolean;
  handle(payload: Record<string, unknown>, sender: string): void;
}

function isGameMaster(sender: string): boolean {
  return !!session.currentCampaign && sender === session.currentCampaign.gm;
}

const FROM_GM = (sender: string) => isGameMaster(sender);
const FROM_ANYONE = () => true;
/** Events that speak for a user: only that user may send them. */
const FROM_ITSELF = (sender: string, payload: Record<string, unknown>) => payload.u === sender;

function myId(): string | undefined {
  return session.currentUser?.id;
}

function userList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : [];
}

/** Token ids travel as numbers; a text of digits from an older peer is read too. */
function tokenIdOf(value: unknown): number | null {
  const id = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof id === 'number' && Number.isFinite(id) ? id : null;
}

function finiteNumber(value: unknown): number | null {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) ? number : null;
}

/** A published table: a text that does not parse to an object is logged and dropped. */
function applyStateText(s: unknown, label: PublicationLabel | null): void {
  if (typeof s !== 'string') return;
  let table: unknown;
  try {
    table = JSON.parse(s);
  } catch (error) {
    console.warn('état reçu illisible', error);
    return;
  }
  if (table && typeof table === 'object' && !Array.isArray(table)) routines.applyRemoteState(table, label);
}

/** A page that missed a publication asks for the whole table; once per wait, as the answer may take a while. */
export const WHOLE_TABLE_WAIT_MS = 1_000;
let askedWhole = -Infinity;

function askWholeTable(): void {
  if (Date.now() - askedWhole < WHOLE_TABLE_WAIT_MS) return;
  askedWhole = Date.now();
  routines.broadcast('hello', {});
}

/** A delta of the game master's projection; a player who could not lay it exactly asks for the whole table. */
function takeDelta(payload: Record<string, unknown>): void {
  const label = labelOf(payload);
  if (label && typeof payload.s === 'string' && routines.applyStateDelta(label, payload.s) === 'gap') askWholeTable();
}

function isAway(payload: Record<string, unknown>): boolean {
  return userList(payload.away).includes(myId() ?? '');
}

function mayMoveToken(sender: string, payload: Record<string, unknown>): boolean {
  if (isGameMaster(sender)) return true;
  const id = tokenIdOf(payload.id);
  return id !== null && ownsToken(routines.findTokenAnywhere(id), sender);
}

function mayDeleteLine(sender: string, payload: Record<string, unknown>): boolean {
  return isGameMaster(sender) || chat.some((line) => line._id === payload.id && line._a === sender);
}

/**
 * A peer's request carried out by the feature it concerns: whatever that feature changes is a
 * received change, kept by the game master without an undo step.
 */
function carryOut(request: () => void): void {
  changeTable({}, request, { origin: 'remote' });
}

export function clearChatLog(): void {
  chat.length = 0;
  routines.renderFeed();
}

export const CHANNEL_EVENTS: Record<string, EventRule> = {
  state: {
    to: 'player',
    from: FROM_GM,
    handle: (payload) => {
      if (isAway(payload)) return;
      takeAnswer(payload.taken);
      // Sent whole for a newcomer: a page that holds this publication already has it all.
      const label = labelOf(payload);
      if (!routines.holdsPublication(label)) applyStateText(payload.s, label);
    },
  },
  delta: {
    to: 'player',
    from: FROM_GM,
    handle: (payload) => {
      if (isAway(payload)) return;
      takeAnswer(payload.taken);
      takeDelta(payload);
    },
  },
  stateFor: {
    to: 'player',
    from: FROM_GM,
    handle: (payload) => {
      if (!userList(payload.u).includes(myId() ?? '')) return;
      takeAnswer(payload.taken);
      applyStateText(payload.s, null);
    },
  },
  refetch: {
    to: 'player',
    from: FROM_GM,
    handle: (payload) => {
      if (isAway(payload)) return;
      takeAnswer(payload.taken);
      const label = labelOf(payload);
      if (!routines.holdsPublication(label)) void routines.refetchPublicState(label);
    },
  },
  hello: { to: 'gm', from: FROM_ANYONE, handle: () => republishState() },
  members: { to: 'all', from: FROM_GM, handle: () => void routines.loadMembers() },
  mine: { to: 'gm', from: FROM_ITSELF, handle: (payload, sender) => routines.mergeMine(sender, payload.tokens) },
  mv: { to: 'all', from: mayMoveToken, handle: (payload) => routines.applyMove(payload) },
  door: { to: 'gm', from: FROM_ANYONE, handle: (payload) => routines.applyDoorRequest(payload) },
  cam: { to: 'player', from: FROM_GM, handle: (payload) => routines.followGmCamera(payload) },
  stow: {
    to: 'gm',
    from: FROM_ITSELF,
    handle: (payload, sender) => {
      const id = tokenIdOf(payload.id);
      if (id !== null) carryOut(() => routines.stowForPlayer(sender, id));
    },
  },
  place: {
    to: 'gm',
    from: FROM_ITSELF,
    handle: (payload, sender) => {
      const [id, x, y] = [tokenIdOf(payload.id), finiteNumber(payload.x), finiteNumber(payload.y)];
      if (id !== null && x !== null && y !== null) carryOut(() => routines.placeForPlayer(sender, id, x, y));
    },
  },
  init: {
    to: 'gm',
    from: FROM_ITSELF,
    handle: (payload, sender) => {
      const [id, value] = [tokenIdOf(payload.id), finiteNumber(payload.v)];
      if (id === null || value === null) return;
      if (ownsToken(routines.findTokenAnywhere(id), sender)) carryOut(() => routines.setInitiative(id, value));
    },
  },
  chatclear: { to: 'all', from: FROM_GM, handle: clearChatLog },
  chatdel: {
    to: 'all',
    from: mayDeleteLine,
    handle: (payload) => {
      if (typeof payload.id === 'number') removeChatEntry(payload.id, undefined);
    },
  },
  vfx: { to: 'all', from: FROM_ANYONE, handle: (payload) => routines.receiveVfx(payload) },
  vfxadd: { to: 'gm', from: FROM_ITSELF, handle: (payload, sender) => carryOut(() => routines.receiveVfxAdd(payload, sender)) },
  vfxdel: { to: 'gm', from: FROM_ITSELF, handle: (payload, sender) => carryOut(() => routines.receiveVfxDel(payload, sender)) },
  // Anyone may ping, but only the game master may turn everybody's view.
  ping: { to: 'all', from: FROM_ANYONE, handle: (payload, sender) => routines.receivePing({ ...payload, f: payload.f === true && isGameMaster(sender) }) },
  journal: { to: 'all', from: FROM_ANYONE, handle: () => void routines.refreshJournal() },
};

function inAudience(audience: Audience): boolean {
  if (audience === 'all') return true;
  return audience === 'gm' ? session.role === 'gm' : session.role === 'player';
}

/** The payload of an event this participant acts on, from a sender allowed to send it; else null. */
export function acceptedPayload(event: string, payload: unknown, sender: unknown): Record<string, unknown> | null {
  const rule = Object.hasOwn(CHANNEL_EVENTS, event) ? CHANNEL_EVENTS[event] : undefined;
  if (!rule || typeof sender !== 'string' || !sender || !inAudience(rule.to)) return null;
  const fields = payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Record<string, unknown>) : {};
  return rule.from(sender, fields) ? fields : null;
}

export function receiveEvent(event: string, payload: unknown, sender: unknown): void {
  const fields = acceptedPayload(event, payload, sender);
  if (fields) CHANNEL_EVENTS[event].handle(fields, sender as string);
}
