// The initiative order of a scene.

/** One slot of the order. */
export interface InitiativeEntry {
  /** The token's id. */
  id: number;
  /** The initiative value, null while not rolled. */
  v: number | null;
}
