// What the compendium provides to the other features, and what each answers until it installs.
import type { Creature } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';
import { renderTabStandIn } from './sideTabs';

export interface CompendiumRoutines {
  /** The nearest place around (x, y) where a token of this size overlaps no other; (x, y) itself until provided. */
  findFreeSpot(x: number, y: number, size: number): { x: number; y: number };
  /** Fills the side column with the "Compendium" tab. */
  renderCompendium(): void;
  /** Fills the side column with the "Journal" tab. */
  renderJournal(): void;
  /** The channel's "journal" event: reloads the entries and draws the tab again unless someone types in it. */
  refreshJournal(): void | Promise<void>;
  /** The creatures offered for placing. */
  listBeasts(): readonly DeepReadonly<Creature>[];
  /** Puts a creature on the board at (x, y), or into the reserve. */
  placeBeast(creatureId: string, x: number, y: number, intoReserve: boolean): void;
  /** Saves the token as one of the campaign's own creatures. */
  addToBestiary(token: ReadonlyToken): void;
}

declare module '../core/routines' {
  interface Routines extends CompendiumRoutines {}
}

export const COMPENDIUM_FALLBACKS: CompendiumRoutines = {
  findFreeSpot: (x, y) => ({ x, y }),
  renderCompendium: renderTabStandIn,
  renderJournal: renderTabStandIn,
  refreshJournal: NOOP,
  listBeasts: () => [],
  placeBeast: NOOP,
  addToBestiary: NOOP,
};
