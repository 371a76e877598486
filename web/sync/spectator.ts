// Watching a campaign through its spectator link: the party's scene as players see it, the public
// chat, moves, pings, camera moves and effects, and nothing that can change anything.
import type { RealtimeChannel } from '@supabase/supabase-js';
import { SITE_NAME } from '../core/config';
import { showNoticeBar } from '../core/notice-bar';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state, ui } from '../core/state';
import { appendToFeed } from '../dice/chatFeed';
import { chat } from '../dice/feedState';
import type { ChatMessage } from '../model/chat';
import { backendClient } from './backend';
import { CHANNEL_PREFIX } from './channel';
import { acceptedPayload, CHANNEL_EVENTS } from './channelEvents';
import { messageOfRow, type MessageRow } from './chatRows';
import { followChannelStatus, onLinkBack, renderLink } from './link';
import { type BroadcastMessage, withoutStamp } from './memberEvents';
import { holdsTable, loadTableState } from './table-load';
import { covers, labelOf, withoutLabel, type PublicationLabel } from './publicationLabel';
import { rememberPublication } from './remoteState';

export const INVALID_LINK_TEXT = 'Ce lien spectateur n’est plus valide. Demande un nouveau lien au maître du jeu.';
export const LINK_ENDED_TEXT =
  'Le maître du jeu a renouvelé ou désactivé ce lien spectateur : la table ne suit plus la partie. Demande-lui le nouveau lien.';
const SPECTATOR_ID = 'spectateur';
const CHAT_POLL_MS = 6_000;
/** What reaches a spectator; "refetch" is answered by the spectator's own procedure. */
const SPECTATOR_EVENTS = ['state', 'delta', 'refetch', 'mv', 'cam', 'vfx', 'ping', 'chatclear', 'chatdel'] as const;
/**
 * A spectator who missed a publication cannot ask the game master: he reads the stored table
 * again, at most this often, until it holds what he missed (the game master stores it a few
 * seconds after his last change).
 */
export const SPECTATOR_REREAD_MS = 3_000;

let watchKey: string | null = null;
let lastReread = -Infinity;
let chatPoll: ReturnType<typeof setInterval> | undefined;

interface WatchedCampaign {
  id: string;
  name: string;
  state: unknown;
  /** The game master's id; empty from a server that does not name him. */
  gm: string;
}

/** The campaign the key opens; 'gone' when the server answered that no campaign has it. */
async function readWatchedCampaign(key: string): Promise<WatchedCampaign | 'gone' | null> {
  if (!backendClient) return null;
  const { data, error } = await backendClient.rpc('spectate', { k: key });
  if (error) return null;
  const row = Array.isArray(data) ? (data[0] as Partial<WatchedCampaign> | undefined) : undefined;
  if (!row || typeof row.id !== 'string') return 'gone';
  return { id: row.id, name: typeof row.name === 'string' ? row.name : '', state: row.state, gm: typeof row.gm === 'string' ? row.gm : '' };
}

/**
 * The key was renewed or disabled: the table and the chat would stand still without a word, so
 * the spectator is told, and a reload shows him where things stand.
 */
function linkEnded(): void {
  clearInterval(chatPoll);
  if (document.getElementById('spectbar')) return;
  showNoticeBar({
    id: 'spectbar',
    className: 'updbar',
    role: 'alert',
    text: LINK_ENDED_TEXT,
    actions: [
      { label: 'Recharger', className: 'updgo', act: () => window.location.reload() },
      { label: '×', className: 'x', ariaLabel: 'Fermer', act: (bar) => bar.remove() },
    ],
  });
}

/** After the channel closed or a read came back empty: is the key still good? */
async function checkWatchKey(): Promise<void> {
  if (watchKey && (await readWatchedCampaign(watchKey)) === 'gone') linkEnded();
}

export async function loadSpectatorMessages(): Promise<ChatMessage[]> {
  if (!backendClient || !watchKey) return [];
  const { data, error } = await backendClient.rpc('spectate_messages', { k: watchKey });
  if (error || !Array.isArray(data)) return [];
  return (data as MessageRow[])
    .reverse()
    .map(messageOfRow)
    .filter((line): line is ChatMessage => line !== null);
}

/** The stored table, taken when it holds publication `needed` at least (any when none is needed). */
async function refetchWatchedState(needed: PublicationLabel | null = null): Promise<void> {
  const watched = watchKey ? await readWatchedCampaign(watchKey) : null;
  if (watched === 'gone') linkEnded();
  else if (watched && holdsTable(watched.state) && (!needed || covers(withoutLabel(watched.state).label, needed))) {
    routines.applyRemoteState(watched.state);
  }
}

/** A delta laid over a table that may miss earlier ones: the stored table, once it holds this one. */
function takeWatchedDelta(payload: Record<string, unknown>): void {
  const label = labelOf(payload);
  if (!label || routines.applyStateDelta(label, payload.s) !== 'gap' || Date.now() - lastReread < SPECTATOR_REREAD_MS) return;
  lastReread = Date.now();
  void refetchWatchedState(label);
}

/** Events the server relays only from the campaign's game master. */
const GM_ONLY_EVENTS = new Set(['state', 'delta', 'refetch', 'cam', 'chatclear']);

function receiveAsSpectator(message: BroadcastMessage): void {
  const campaign = session.currentCampaign;
  // The watch procedure does not name the game master; the server does, by relaying his events
  // only from him, and his moves and pings are recognised from then on.
  if (campaign && !campaign.gm && GM_ONLY_EVENTS.has(message.event) && typeof message.meta?.sender === 'string') {
    campaign.gm = message.meta.sender;
  }
  const payload = acceptedPayload(message.event, withoutStamp(message.payload), message.meta?.sender);
  if (!payload) return;
  if (message.event === 'refetch') {
    if (!routines.holdsPublication(labelOf(payload))) void refetchWatchedState();
  } else if (message.event === 'delta') takeWatchedDelta(payload);
  else CHANNEL_EVENTS[message.event].handle(payload, message.meta?.sender as string);
}

async function pollMessages(): Promise<void> {
  for (const line of await loadSpectatorMessages()) {
    if (chat.some((entry) => entry._id === line._id)) continue;
    chat.push(line);
    appendToFeed(line);
  }
}

function joinAsSpectator(campaignId: string, key: string): void {
  const chan = backendClient!.channel(CHANNEL_PREFIX + campaignId, { config: { broadcast: { self: false, watch_key: key } as never } });
  for (const event of SPECTATOR_EVENTS) chan.on('broadcast', { event }, (message) => receiveAsSpectator(message as BroadcastMessage));
  // What the game master changed while the link was down came by no event.
  onLinkBack(() => void refetchWatchedState());
  // The server closes the channel of a key that no longer opens the campaign.
  chan.subscribe((status) => {
    followChannelStatus(status);
    if (status === 'CLOSED' || status === 'CHANNEL_ERROR') void checkWatchKey();
  });
  NET.chan = chan satisfies RealtimeChannel;
  renderLink();
}

export async function startSpectator(key: string): Promise<void> {
  const watched = await readWatchedCampaign(key);
  if (!watched || watched === 'gone') {
    routines.showSignIn(INVALID_LINK_TEXT);
    return;
  }
  watchKey = key;
  // Knowing the game master from the start, his first drag is applied rather than dropped.
  session.currentCampaign = { id: watched.id, name: watched.name, gm: watched.gm };
  session.role = 'player';
  session.spectator = true;
  session.currentUser = { id: SPECTATOR_ID, email: '', name: 'Spectateur' };
  NET.on = true;
  ui.playerView = true;
  ui.sideTab = 'group';
  document.body.classList.add('role-player', 'role-spectator', 'intable');
  document.title = `${watched.name} · ${SITE_NAME} (spectateur)`;
  const title = document.getElementById('campTitle');
  if (title) title.textContent = watched.name;

  rememberPublication(loadTableState(holdsTable(watched.state) && Array.isArray(watched.state.tokens) ? watched.state : null));
  routines.followPartyScene();
  NET.lastScene = state.scene ?? null;
  chat.splice(0, chat.length, ...(await loadSpectatorMessages()));
  routines.enterTable();
  joinAsSpectator(watched.id, key);
  chatPoll = setInterval(() => void pollMessages(), CHAT_POLL_MS);
}
