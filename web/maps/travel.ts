// Tokens travelling between scenes: the party, or one player sent alone. The cells they leave
// are kept in the scene they left, so they come back where they stood.
import { CELL_SIZE } from '../core/state';
import type { InitiativeEntry } from '../model/initiative';
import type { Scene } from '../model/scene';
import type { Token } from '../model/token';
import { mapBounds } from '../common/mapGeometry';

/**
 * The combatants of `ids` leave the order. The turn stays with the combatant who had it; when he
 * is the one leaving, the next one still in the order plays. An empty order ends the combat.
 */
export function leaveOrder(scene: { order?: InitiativeEntry[]; turn?: number; round?: number }, ids: ReadonlySet<number>): void {
  const order = scene.order ?? [];
  const turn = scene.turn ?? -1;
  const kept = order.filter((entry) => !ids.has(entry.id));
  scene.order = order;
  if (kept.length === 0) {
    order.length = 0;
    scene.turn = -1;
    scene.round = 0;
    return;
  }
  if (turn >= 0 && turn < order.length) {
    const current = order[turn];
    const next = ids.has(current.id)
      ? order.slice(0, turn).filter((entry) => !ids.has(entry.id)).length
      : kept.indexOf(current);
    scene.turn = next >= kept.length ? 0 : next;
  } else if (turn >= kept.length) {
    scene.turn = 0;
  }
  // In place: the displayed scene's entry shares its lists with the table's top level.
  order.splice(0, order.length, ...kept);
}

/** The travellers leave the scene's tokens and order; their cells are kept for their return. */
export function leaveScene(scene: Scene, travellers: readonly Token[]): void {
  const ids = new Set(travellers.map((token) => token.id));
  for (const token of travellers) scene.pjPos[token.id] = { x: token.x, y: token.y };
  const tokens = scene.tokens ?? [];
  const kept = tokens.filter((token) => !ids.has(token.id));
  // In place: the displayed scene's entry shares its lists with the table's top level.
  tokens.splice(0, tokens.length, ...kept);
  scene.tokens = tokens;
  leaveOrder(scene, ids);
}

/**
 * The travellers join the scene: each at the cell it left there, else side by side from `first`
 * cells left of the maps' centre.
 */
export function arriveInScene(scene: Scene, travellers: readonly Token[], first: number): void {
  const centre = mapsCentre(scene);
  scene.tokens ??= [];
  travellers.forEach((token, i) => {
    const back = scene.pjPos[token.id];
    token.x = back ? back.x : Math.round(centre.x / CELL_SIZE - first + i);
    token.y = back ? back.y : Math.round(centre.y / CELL_SIZE);
    scene.tokens!.push(token);
  });
}

/** The centre of the scene's maps taken together; the origin without maps. */
export function mapsCentre(scene: Pick<Scene, 'maps'>): { x: number; y: number } {
  const maps = scene.maps ?? [];
  if (maps.length === 0) return { x: 0, y: 0 };
  const bounds = maps.map(mapBounds);
  const x0 = Math.min(...bounds.map((b) => b.x));
  const y0 = Math.min(...bounds.map((b) => b.y));
  const x1 = Math.max(...bounds.map((b) => b.x + b.w));
  const y1 = Math.max(...bounds.map((b) => b.y + b.h));
  return { x: (x0 + x1) / 2, y: (y0 + y1) / 2 };
}
