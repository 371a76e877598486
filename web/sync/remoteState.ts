// A player's or spectator's page takes the game master's published table. What the player is
// editing or dragging right now survives it: his own tokens while his last save is fresh, the
// dragged token under the pointer.
import { board } from '../board/boardState';
import { getOwnTokens, getRoster } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state } from '../core/state';
import { adoptTable } from '../core/table-adoption';
import { announceChange } from '../core/table-changes';
import { applyTheme } from '../core/theme';
import { isRecord } from '../model/repair';
import { SCENE_KEYS } from '../model/scene';
import type { Token } from '../model/token';
import { loadBackdrop, loadMapImage } from '../maps/mapImages';
import { reloadExplorationMemory } from '../vision/fog';
import { backendClient } from './backend';
import { scheduleSideRefresh } from './sideRefresh';

/** A received table leaves this player's own tokens alone this long after his last save. */
export const OWN_EDIT_WINDOW_MS = 1_500;

type Fields = Record<string, unknown>;

/** A player's board shows the scene his party stands in (or the one he was sent to alone). */
export function followPartyScene(): void {
  const top = state as unknown as Fields;
  const shown = state.scenes?.find((scene) => scene.id === state.scene);
  if (shown) for (const key of SCENE_KEYS) (shown as unknown as Fields)[key] = top[key];
  if (session.role !== 'player' || !state.partyScene || state.partyScene === state.scene) return;
  const party = state.scenes?.find((scene) => scene.id === state.partyScene);
  if (!party) return;
  for (const key of SCENE_KEYS) top[key] = (party as unknown as Fields)[key];
  state.scene = party.id;
}

/** Each kept token takes the place of the received one of the same id, board first. */
function keepOwnTokens(kept: Token[]): void {
  for (const token of kept) {
    for (const list of [state.tokens, getRoster()]) {
      const at = list.findIndex((candidate) => candidate.id === token.id);
      if (at >= 0) {
        list[at] = token;
        break;
      }
    }
  }
}

/** The dragged tokens stay under the pointer, and the gesture goes on with the received objects. */
function keepDrag(): void {
  const drag = board.dragState;
  if (drag?.kind !== 'tok') return;
  const received = (held: Token): Token => {
    const token = state.tokens.find((candidate) => candidate.id === held.id);
    if (!token) return held;
    token.x = held.x;
    token.y = held.y;
    return token;
  };
  drag.token = received(drag.token);
  for (const member of drag.group) member.t = received(member.t);
}

function showSceneChange(): void {
  if (NET.lastScene === state.scene) return;
  const first = NET.lastScene === null;
  NET.lastScene = state.scene ?? null;
  reloadExplorationMemory();
  if (first) return;
  if (!routines.restoreViewMemory()) routines.fitView();
  const entry = state.scenes?.find((scene) => scene.id === state.scene);
  if (entry) routines.playSceneTransition(entry);
}

function loadImages(): void {
  for (const map of state.maps ?? []) loadMapImage(map);
  if (JSON.stringify(state.backdrop) !== JSON.stringify(NET.lastBackdrop)) {
    NET.lastBackdrop = state.backdrop;
    loadBackdrop();
  }
}

/** Walls, doors and map placements: what the cached occluders are built from. */
function geometryText(): string {
  const maps = (state.maps ?? []).map((map) => [map.x, map.y, map.w, map.h, map.scale, map.ang, map.rot]);
  return JSON.stringify([state.walls, state.doors, maps]);
}

export function applyRemoteState(incoming: unknown): void {
  if (session.role !== 'player' || !isRecord(incoming) || !Array.isArray(incoming.tokens)) return;
  const kept = Date.now() - NET.lastLocalEdit < OWN_EDIT_WINDOW_MS ? getOwnTokens() : [];
  adoptTable(incoming);
  state.maps ??= [];
  state.walls ??= [];
  state.doors ??= [];
  state.sources ??= [];
  applyTheme(state.theme);
  followPartyScene();
  keepOwnTokens(kept);
  keepDrag();
  showSceneChange();
  loadImages();
  const geometry = geometryText();
  const geometryChanged = geometry !== NET.lastGeo;
  NET.lastGeo = geometry;
  announceChange(geometryChanged ? { geometry: true } : { fog: true });
  routines.applyExplorationReset();
  const camera = JSON.stringify(state.camLock ?? null);
  if (camera !== NET.lastCam) {
    NET.lastCam = camera;
    routines.applyCameraLock();
  }
  scheduleSideRefresh();
  routines.renderScenes();
  routines.renderToolbar();
  routines.applySceneSound();
  routines.rebuildWeather();
  routines.renderAmbience();
}

/** A table too large for the channel waits on the campaign row. */
export async function refetchPublicState(): Promise<void> {
  const campaign = session.currentCampaign?.id;
  if (!backendClient || !campaign) return;
  const { data, error } = await backendClient.from('campaigns').select('state').eq('id', campaign).maybeSingle();
  if (error) console.error(error);
  const stored = (data as { state?: unknown } | null)?.state;
  if (stored) routines.applyRemoteState(stored);
}
