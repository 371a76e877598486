// The one text form of a table: saves, undo steps, publication and files all use it.
import { SCENE_KEYS } from './scene';
import type { DeepReadonly } from './readonly';
import type { TableState } from './table';
import type { ViewTransform } from './board';

const SCENE_KEY_SET: ReadonlySet<string> = new Set(SCENE_KEYS);

/**
 * The table as JSON, the displayed scene's per-scene values at the top level only: its entry
 * carries its id, name, party positions, title card and the board view. The table is not changed.
 */
export function serializeState(table: DeepReadonly<TableState>, view: ViewTransform): string {
  const shown = table.scenes?.find((scene) => scene.id === table.scene);
  if (!shown) return JSON.stringify(table);
  const entry = Object.fromEntries(Object.entries(shown).filter(([key]) => !SCENE_KEY_SET.has(key)));
  entry.view = { x: view.x, y: view.y, s: view.s };
  const scenes = table.scenes?.map((scene) => (scene === shown ? entry : scene));
  return JSON.stringify({ ...table, scenes });
}
