// Which tokens a player's board shows through the fog right now: his own, those within his
// characters' sight or a light they see, and those on cells the game master revealed. Lists
// beside the board (the Groupe tab) show no more than the board does.
import { ownsToken, type ReadonlyToken } from '../core/helpers';
import { state } from '../core/state';
import { session } from '../core/session';
import { getOccluders } from './lineOfSight';
import { getReveals, viewerCentre, type FogReveal } from './fogReveals';
import { crossingPoint, segmentSlack } from './sightRules';

/** Cells of a token checked against the revealed ones; a larger token is a damaged value. */
const MAX_CHECKED_SIDE = 64;

/** Whether nothing (wall, closed door) stands between the two points. */
export function inLineOfSight(ax: number, ay: number, bx: number, by: number): boolean {
  const dx = bx - ax;
  const dy = by - ay;
  if (dx === 0 && dy === 0) return true;
  for (const [x1, y1, x2, y2] of getOccluders()) {
    const sx = x2 - x1;
    const sy = y2 - y1;
    if (crossingPoint(ax, ay, dx, dy, 0, x1, y1, sx, sy, segmentSlack(sx, sy))) return false;
  }
  return true;
}

function onRevealedCell(token: ReadonlyToken): boolean {
  const revealed = state.revealed ?? {};
  const side = Math.min(MAX_CHECKED_SIDE, Math.max(1, Math.ceil(Number(token.size) || 1)));
  const col = Math.floor(token.x);
  const row = Math.floor(token.y);
  for (let c = col; c < col + side; c++) {
    for (let r = row; r < row + side; r++) if (revealed[`${c},${r}`]) return true;
  }
  return false;
}

function withinReveal(reveal: FogReveal, viewers: readonly ReadonlyToken[], x: number, y: number): boolean {
  if (Math.hypot(x - reveal.x, y - reveal.y) > reveal.r || !inLineOfSight(reveal.x, reveal.y, x, y)) return false;
  if (!reveal.light) return true;
  return viewers.some((viewer) => {
    const eye = viewerCentre(viewer);
    return inLineOfSight(eye.x, eye.y, x, y);
  });
}

/**
 * The tokens of the board this page may list: all of them for the game master; for players and
 * spectators, under the fog, only those the fog leaves seen.
 */
export function tokensSeenThroughFog<T extends ReadonlyToken>(tokens: readonly T[]): T[] {
  if (session.role !== 'player' || !state.fog) return [...tokens];
  const { reveals, viewers } = getReveals();
  return tokens.filter((token) => {
    if (ownsToken(token) || onRevealedCell(token)) return true;
    if (!Number.isFinite(token.x) || !Number.isFinite(token.y)) return false;
    const { x, y } = viewerCentre(token);
    return reveals.some((reveal) => withinReveal(reveal, viewers, x, y));
  });
}
