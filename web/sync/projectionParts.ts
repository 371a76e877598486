// Which parts of the table, as change records name them, each key of the players' projection
// belongs to: the game master compares only the large keys a change may have touched, and a
// player's page tells its views which parts a received change touched.
import type { TableChange } from '../core/table-changes';

type Part = Exclude<keyof TableChange, 'tokens' | 'whole'>;

const KEY_PARTS: Readonly<Record<string, readonly Part[]>> = {
  maps: ['maps', 'geometry'],
  walls: ['geometry'],
  doors: ['geometry'],
  sources: ['lights'],
  marks: ['marks'],
  revealed: ['fog'],
  order: ['order'],
  turn: ['order'],
  round: ['order'],
  turnPos: ['order'],
  ambient: ['lights'],
  lights: ['lights'],
  backdrop: ['maps'],
  backdropAnim: ['maps'],
  fog: ['fog'],
  fogLOS: ['fog'],
  expReset: ['fog'],
  weather: ['ambience'],
  sound: ['ambience'],
  soundLib: ['ambience'],
  quests: ['notebook'],
  npcs: ['notebook'],
  scenes: ['scene'],
  camLock: ['scene'],
};
/** Every other key is a table option. */
const OPTION_PARTS: readonly Part[] = ['settings'];

/** The reserve: its tokens are named by id in change records, like the board's. */
export const ROSTER_KEY = 'roster';

/**
 * Keys too large to compare at every publication (thousands of walls, every revealed cell): a
 * change that names none of their parts left them as they were, as it left the views that draw them.
 */
const GUIDED_KEYS: ReadonlySet<string> = new Set(['maps', 'walls', 'doors', 'sources', 'marks', 'revealed', ROSTER_KEY, 'quests', 'npcs']);

export function partsOfKey(key: string): readonly Part[] {
  return KEY_PARTS[key] ?? OPTION_PARTS;
}

/** Whether `change` may have changed the projection's `key`. */
export function mayHaveChanged(key: string, change: TableChange): boolean {
  if (change.whole || change.scene || !GUIDED_KEYS.has(key)) return true;
  if (key === ROSTER_KEY) return change.tokens === 'all' || !!change.tokens?.length;
  return partsOfKey(key).some((part) => change[part]);
}
