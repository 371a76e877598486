// Local play without an account: the table lives in this browser's storage.
import { routines } from '../core/routines';
import { session } from '../core/session';
import { loadLocalChat } from '../dice/chatFeed';
import { renderSpeakers } from '../dice/speakers';
import { SITE_NAME } from '../core/config';
import { postDemoChat } from './demo-chat';
import { STATE_KEY } from './save-entry';
import { holdsTable, loadTableState } from './table-load';

/** Read only while the current key holds nothing usable; never removed, the first save supersedes them. */
export const LEGACY_STATE_KEY = 'tb-state-v3';
export const LEGACY_MAP_KEY = 'tb-map-v3';

function readText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Unreadable counts as absent: the demonstration table opens then. */
function readStoredJson(key: string): unknown {
  const text = readText(key);
  try {
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

export function startLocalMode(): void {
  session.role = 'local';
  session.currentCampaign = null;
  document.body.classList.add('role-local');
  const current = readStoredJson(STATE_KEY);
  if (holdsTable(current)) {
    loadTableState(current);
  } else {
    const legacy = readStoredJson(LEGACY_STATE_KEY);
    loadTableState(holdsTable(legacy) ? legacy : null, { legacyMap: holdsTable(legacy) ? readText(LEGACY_MAP_KEY) : null });
  }
  const lines = loadLocalChat();
  renderSpeakers();
  const title = document.getElementById('campTitle');
  if (title) title.textContent = SITE_NAME;
  routines.enterTable();
  if (lines === 0) void postDemoChat();
}
