// The game master's online table: what changed of its projection published to the players at
// once (then at most once per publication delay), with how far each player's edits are in it, and
// the table written to the backend a few seconds after the last change. A failed write is tried
// again, later and later, until the backend takes it; only its answer makes the page say the
// table is saved.
import { routines } from '../core/routines';
import { NET, session, type SyncStatus } from '../core/session';
import { state } from '../core/state';
import { changeBeingSaved, type ChangeRecord } from '../core/table-changes';
import type { Raw } from '../model/repair';
import { backendClient } from './backend';
import { errorMessage } from './errors';
import { markCopyAcknowledged, storeLocalCopy } from './localCopy';
import { takenEdits } from './merge';
import { publicState, pubJ, type PublicState } from './projection';
import { LABEL_KEY, type PublicationLabel } from './publicationLabel';
import { currentLabel, needsWholePublication, nextDelta, noteSavedChanges, startFrom } from './publicationStream';
import { serializeTable } from './save-entry';

export const PUBLISH_DELAY_MS = 180;
export const SAVE_DELAY_MS = 5_000;
/** Beyond this, a whole projection goes through the database instead of the channel. */
export const STATE_BROADCAST_LIMIT = 220_000;
/** A failed save is tried again after this, then twice as late each time, up to the most. */
export const SAVE_RETRY_FIRST_MS = 1_000;
export const SAVE_RETRY_MOST_MS = 30_000;
export const MISSING_SECRETS_LINE =
  'La base n’est pas à jour : lance le script <b>supabase/migration-002.sql</b> dans Supabase.';


const SYNC_TEXTS: Record<SyncStatus, string> = {
  wait: 'Enregistrement…',
  ok: 'Partie enregistrée',
  err: 'Erreur d’enregistrement',
  '': '',
};

let pendingState = '';
let lastSavedSecret = '';
let lastSavedPublic = '';
let publishTimer: ReturnType<typeof setTimeout> | null = null;
let lastPublish = -Infinity;
/** The players alone in another scene at the last publication, and the answers it carried. */
let lastAway = '';
let lastTaken = '';
let saveTimer: ReturnType<typeof setTimeout> | null = null;
/** The save being written: another one waits for it, so an older table never lands last. */
let saving: Promise<void> | null = null;
let saveAgain = false;
let retryTimer: ReturnType<typeof setTimeout> | null = null;
let retryWait = SAVE_RETRY_FIRST_MS;

export function setSyncStatus(status: SyncStatus): void {
  NET.sync = status;
  const line = document.getElementById('syncState');
  if (!line) return;
  line.textContent = SYNC_TEXTS[status];
  line.className = status ? `sync ${status}` : 'sync';
}

/** The game master's projection waiting to be published, as JSON text; empty when none. */
export function pendingProjectionJson(): string {
  return pendingState ? pubJ(pendingState) : '';
}

export function setPendingState(serialized: string): void {
  pendingState = serialized;
}

function cancelSaveTimer(): void {
  if (saveTimer !== null) clearTimeout(saveTimer);
  saveTimer = null;
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
}

function retryLater(): void {
  retryTimer = setTimeout(() => void saveCampaignState(), retryWait);
  retryWait = Math.min(retryWait * 2, SAVE_RETRY_MOST_MS);
}

/** Publishes at once, or at the end of the publication delay when the previous one is that recent. */
function schedulePublication(): void {
  if (publishTimer !== null) return;
  const wait = lastPublish + PUBLISH_DELAY_MS - Date.now();
  if (wait <= 0) {
    publishState();
    return;
  }
  publishTimer = setTimeout(() => {
    publishTimer = null;
    publishState();
  }, wait);
}

/** Changes published before the views followed them, whose own save has not come yet. */
const publishedAhead = new WeakSet<ChangeRecord>();

/**
 * What players see of the game master's changes goes to them: `record`, a change of the write
 * path about to be saved, before his own views follow it (sight and lists over a large table
 * take far longer than a delta); without one, at a save, before his table is written out. The
 * save of a change published ahead has nothing left to publish; any other save publishes, even
 * after a change published ahead whose save never came.
 */
export function publishChanges(record?: ChangeRecord): void {
  if (session.role !== 'gm' || !pendingState) return;
  if (record) publishedAhead.add(record);
  else {
    const saved = changeBeingSaved();
    if (saved && publishedAhead.delete(saved)) return;
  }
  noteSavedChanges(record);
  if (!needsWholePublication()) schedulePublication();
}

export function persistOnline(serialized: string): void {
  if (session.role !== 'gm') return;
  pendingState = serialized;
  setSyncStatus('wait');
  const campaignId = session.currentCampaign?.id;
  if (campaignId) storeLocalCopy(campaignId, serialized);
  // The first publication, and the first of another scene, are made of the table's text.
  if (needsWholePublication()) schedulePublication();
  cancelSaveTimer();
  saveTimer = setTimeout(() => void saveCampaignState(), SAVE_DELAY_MS);
}

/** Players whose solo scene still exists and is not the party's: user id → scene id. */
export function awayPlayers(table: Raw): Map<string, string> {
  const away = new Map<string, string>();
  const solo = table.solo && typeof table.solo === 'object' ? (table.solo as Record<string, unknown>) : {};
  const sceneIds = new Set(
    (Array.isArray(table.scenes) ? table.scenes : []).map((scene) => (scene && typeof scene === 'object' ? (scene as Raw).id : undefined)),
  );
  const partyScene = table.partyScene ?? table.scene;
  for (const [userId, sceneId] of Object.entries(solo)) {
    if (typeof sceneId === 'string' && sceneIds.has(sceneId) && sceneId !== partyScene) away.set(userId, sceneId);
  }
  return away;
}

/** A whole projection for the players in the party's scene: on the channel, or through the database when too large. */
function sendWhole(projection: PublicState, label: PublicationLabel, away: string[], taken: Record<string, number>): void {
  const s = JSON.stringify(projection);
  if (s.length > STATE_BROADCAST_LIMIT) {
    void saveCampaignState().finally(() => routines.broadcast('refetch', { ...label, away, taken }));
  } else {
    routines.broadcast('state', { s, ...label, away, taken });
  }
}

/**
 * Publishes the pending table: the changes since the previous publication, or the whole
 * projection when players hold none of this scene yet. `whole` also sends the whole projection
 * after the changes, for a player who just arrived: those who hold the last publication skip it.
 */
export function publishState(whole = false): void {
  if (session.role !== 'gm' || !pendingState) return;
  lastPublish = Date.now();
  const starting = needsWholePublication();
  // Only a whole publication reads the whole saved table; a delta reads the live one, which is being saved.
  const table = starting || whole ? (JSON.parse(pendingState) as Raw) : (state as unknown as Raw);
  const away = awayPlayers(table);
  const a = [...away.keys()];
  const taken = takenEdits();
  const awayChanged = a.join() !== lastAway;
  const answers = JSON.stringify(taken);
  lastAway = a.join();
  if (starting) {
    const projection = publicState(table);
    sendWhole(projection, startFrom(projection), a, taken);
  } else {
    const delta = nextDelta();
    if (delta) routines.broadcast('delta', { s: delta.text, ...delta.label, away: a, taken });
    else if (answers !== lastTaken) routines.broadcast('delta', { ...currentLabel(), away: a, taken });
    // A player back from another scene holds none of this one.
    if (whole || awayChanged) sendWhole(publicState(table), currentLabel(), a, taken);
  }
  lastTaken = answers;
  const byScene = new Map<string, string[]>();
  for (const [userId, sceneId] of away) byScene.set(sceneId, [...(byScene.get(sceneId) ?? []), userId]);
  for (const [sceneId, u] of byScene) {
    routines.broadcast('stateFor', { u, s: JSON.stringify(publicState(table, sceneId)), taken });
  }
}

let republishTimer: ReturnType<typeof setTimeout> | null = null;
let lastRepublish = -Infinity;

function republishNow(): void {
  lastRepublish = Date.now();
  pendingState = serializeTable();
  publishState(true);
}

/**
 * A player who just arrived gets the live table at once, without a change. A burst of arrivals
 * (or a presence that comes and goes) publishes at most once per publication delay; the last one
 * of a burst waits for the end of that delay rather than being dropped.
 */
export function republishState(): void {
  if (session.role !== 'gm' || republishTimer !== null) return;
  const wait = lastRepublish + PUBLISH_DELAY_MS - Date.now();
  if (wait <= 0) {
    republishNow();
    return;
  }
  republishTimer = setTimeout(() => {
    republishTimer = null;
    republishNow();
  }, wait);
}

/** The backend holds `full`: the page says saved unless a later change still waits. */
function acknowledged(campaignId: string, full: string): void {
  retryWait = SAVE_RETRY_FIRST_MS;
  const whole = full === pendingState;
  markCopyAcknowledged(campaignId, whole);
  if (whole) setSyncStatus('ok');
}

async function writeChanges(): Promise<void> {
  cancelSaveTimer();
  const campaignId = session.currentCampaign?.id;
  const client = backendClient;
  if (!campaignId || !client) return;
  const full = pendingState;
  // It says which publication it holds at least: a page that read it takes the deltas after that one.
  const pub = JSON.stringify({ ...publicState(JSON.parse(full) as Raw), [LABEL_KEY]: currentLabel() });
  if (full === lastSavedSecret && pub === lastSavedPublic) {
    acknowledged(campaignId, full);
    return;
  }
  const time = new Date().toISOString();
  let error: unknown = null;
  try {
    const writes: PromiseLike<{ error: unknown }>[] = [];
    if (full !== lastSavedSecret) {
      writes.push(client.from('campaign_secrets').upsert({ campaign: campaignId, state: JSON.parse(full), updated_at: time }));
    }
    if (pub !== lastSavedPublic) {
      writes.push(client.from('campaigns').update({ state: JSON.parse(pub), updated_at: time }).eq('id', campaignId));
    }
    error = (await Promise.all(writes)).find((result) => result.error)?.error ?? null;
  } catch (thrown) {
    error = thrown;
  }
  if (error) {
    setSyncStatus('err');
    console.error(error);
    if (errorMessage(error).includes('campaign_secrets')) routines.showSystemLine(MISSING_SECRETS_LINE);
    retryLater();
    return;
  }
  lastSavedSecret = full;
  lastSavedPublic = pub;
  acknowledged(campaignId, full);
}

/** Resolves once the table as it stands at the call is written (or its write failed). */
export function saveCampaignState(): Promise<void> {
  if (session.role !== 'gm' || !pendingState) return Promise.resolve();
  cancelSaveTimer();
  if (saving) {
    saveAgain = true;
    return saving;
  }
  const run = async (): Promise<void> => {
    do {
      saveAgain = false;
      await writeChanges();
    } while (saveAgain);
  };
  saving = run().finally(() => {
    saving = null;
  });
  return saving;
}
