// The signals by which a change reaches vision and the frame loop.

export const visionSignals = {
  /** Set when what tokens see may have changed; the frame loop rebuilds the fog and clears it. */
  fogDirty: true,
  /** Bumped by every change of walls, doors or placed maps; keys the cached occluders. */
  geometryVersion: 0,
  /** Set through `setPointerGesture` while a gesture on the board is in progress: fog builds are then throttled. */
  pointerGesture: false,
};

export function fogDirty(): void {
  visionSignals.fogDirty = true;
}

export function invalidateGeometry(): void {
  visionSignals.geometryVersion++;
  visionSignals.fogDirty = true;
}
