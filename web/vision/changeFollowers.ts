// How the vision follows the changes of the table, made here or received: the occluders, the fog
// and this browser's exploration memory are each rebuilt only when what they are drawn from changed.
import { state } from '../core/state';
import { touchesTokens, type ChangeRecord } from '../core/table-changes';
import { applyExplorationReset, explorationKey } from './explorationMemory';
import { reloadExplorationMemory } from './fog';
import { renderFogPanel } from './fogPanel';
import { viewersSignature } from './fogReveals';
import { mapAngle } from './mapGeometry';
import { fogDirty, invalidateGeometry, visionSignals } from './signals';

/** What the vision was last brought in line with, for the next change to compare with. */
const followed = { geometry: '', viewers: '', exploration: '' };

/** Walls, doors and where the maps lie: what the occluders are cast from. */
function geometrySignature(): string {
  const maps = (state.maps ?? []).map((m) => [m.x, m.y, m.w, m.h, m.scale, m.ang, m.rot, m.fx, m.fy]);
  return JSON.stringify([state.walls, state.doors, maps]);
}

/**
 * The explored memory is one scene's, drawn over the maps as they were turned and scaled, and
 * kept only while the fog is on; moving a map keeps it.
 */
function explorationSubject(): string {
  const maps = (state.maps ?? []).map((m) => `${m.id}:${mapAngle(m)}:${m.fx ? 1 : 0}${m.fy ? 1 : 0}:${m.scale}`);
  return `${explorationKey()}|${state.fog ? 1 : 0}|${maps.join(';')}`;
}

/** A whole table or another scene casts new occluders only when the geometry differs. */
function geometryChanged(change: ChangeRecord): boolean {
  if (!change.geometry && !change.whole && !change.scene) return false;
  const geometry = geometrySignature();
  const changed = geometry !== followed.geometry;
  followed.geometry = geometry;
  return !!change.geometry || changed;
}

/** A change of tokens matters to the fog only when someone sees from elsewhere, farther, or no more. */
function viewersChanged(change: ChangeRecord): boolean {
  if (!touchesTokens(change)) return false;
  const viewers = viewersSignature();
  const changed = viewers !== followed.viewers;
  followed.viewers = viewers;
  return changed;
}

/** Checked once a gesture ends: a map turned by its knob drops the memory once, at the release. */
function followExploration(change: ChangeRecord): void {
  if (!(change.whole || change.scene || change.maps || change.geometry || change.fog) || visionSignals.pointerGesture) return;
  const subject = explorationSubject();
  if (subject === followed.exploration) return;
  followed.exploration = subject;
  reloadExplorationMemory();
}

export function followTableChange(change: ChangeRecord): void {
  // Both are kept up to date on every change, whichever of them rebuilds the fog.
  const sight = viewersChanged(change);
  if (geometryChanged(change)) invalidateGeometry();
  else if (sight || change.fog || change.lights || change.whole || change.scene) fogDirty();
  if (change.fog || change.whole) applyExplorationReset();
  followExploration(change);
  if (change.whole || change.scene) renderFogPanel();
}
