// The game master's table as this browser last had it, kept per campaign, and whether the
// backend acknowledged it. A copy the backend never acknowledged is what a reload opens, as long
// as nobody saved the campaign since: the page then saves it instead of calling the older stored
// table saved.
import { isRecord } from '../model/repair';

export const LOCAL_COPY_PREFIX = 'tb-camp-';
export const UNSAVED_PREFIX = 'tb-unsaved-';

/** Client time from which the backend's table may be newer than this browser's copy. */
let trustedSince = Date.now();

function dropOtherCampaignCopies(campaignId: string): void {
  const keys: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key?.startsWith(LOCAL_COPY_PREFIX) && key !== LOCAL_COPY_PREFIX + campaignId) keys.push(key);
  }
  for (const key of keys) localStorage.removeItem(key);
}

/**
 * The copy is written at each change, before the backend has it, and marked unacknowledged. The
 * open campaign's copy matters more than older campaigns' ones, which the backend holds anyway:
 * a full storage gives them up and tries again; a refusal beyond that costs nothing else.
 */
export function storeLocalCopy(campaignId: string, text: string): void {
  try {
    if (localStorage.getItem(UNSAVED_PREFIX + campaignId) === null) {
      localStorage.setItem(UNSAVED_PREFIX + campaignId, JSON.stringify({ since: trustedSince }));
    }
    try {
      localStorage.setItem(LOCAL_COPY_PREFIX + campaignId, text);
    } catch {
      dropOtherCampaignCopies(campaignId);
      localStorage.setItem(LOCAL_COPY_PREFIX + campaignId, text);
    }
  } catch {
    // The backend save still runs.
  }
}

/**
 * The backend acknowledged a save: with `whole`, of the copy as it stands, and nothing is left to
 * recover; otherwise of an earlier state, and what changed since stays to recover.
 */
export function markCopyAcknowledged(campaignId: string, whole: boolean): void {
  trustedSince = Date.now();
  try {
    if (whole) localStorage.removeItem(UNSAVED_PREFIX + campaignId);
    else localStorage.setItem(UNSAVED_PREFIX + campaignId, JSON.stringify({ since: trustedSince }));
  } catch {
    // Nothing to recover from a storage that cannot be written either.
  }
}

/**
 * At the opening, with the time the backend's table was last saved: this browser's copy when the
 * backend never acknowledged it and nobody saved since; null otherwise (the mark is then dropped).
 */
export function unacknowledgedCopy(campaignId: string, storedAt: unknown): Record<string, unknown> | null {
  let copy: unknown = null;
  try {
    const mark: unknown = JSON.parse(localStorage.getItem(UNSAVED_PREFIX + campaignId) ?? 'null');
    const stored = typeof storedAt === 'string' ? Date.parse(storedAt) : Number.NaN;
    const since = isRecord(mark) && typeof mark.since === 'number' ? mark.since : Number.NaN;
    if (!Number.isNaN(stored) && stored <= since) copy = JSON.parse(localStorage.getItem(LOCAL_COPY_PREFIX + campaignId) ?? 'null');
  } catch {
    copy = null;
  }
  if (isRecord(copy) && Array.isArray(copy.tokens)) return copy;
  markCopyAcknowledged(campaignId, true);
  return null;
}
