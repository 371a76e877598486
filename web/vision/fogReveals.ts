// Who sees, what clears the fog, the brush over revealed cells, and the signature that tells the
// frame loop whether the fog must be rebuilt.
import { ownsToken, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { session } from '../core/session';
import { CELL_SIZE, state, ui } from '../core/state';
import { isUsableLight, lightRadiusCells } from './lightKinds';
import { visionSignals } from './signals';

export interface FogReveal {
  x: number;
  y: number;
  /** World px. */
  r: number;
  /** Fraction of r that is fully clear. */
  inner: number;
  /** Seen only where some viewer's line of sight reaches. */
  light: boolean;
}

const METRES_PER_CELL = 1.5;
/** Sight beyond this many metres is a damaged value; held there so the fog stays drawable. */
export const MAX_VISION_METRES = 300;
/** A token larger than this many cells is a damaged value. */
const MAX_TOKEN_SIZE = 64;
const AURA_MARGIN_CELLS = 0.9;

/** Sight in metres, 0 when absent, negative or not a number. */
export function visionMetres(token: ReadonlyToken): number {
  const v = token.vision;
  if (typeof v !== 'number' || !Number.isFinite(v) || v <= 0) return 0;
  return Math.min(v, MAX_VISION_METRES);
}

function tokenSize(token: ReadonlyToken): number {
  const s = token.size;
  return typeof s === 'number' && Number.isFinite(s) && s > 0 ? Math.min(s, MAX_TOKEN_SIZE) : 1;
}

/** Player characters, and on a player's own screen the tokens this player owns, that can see now. */
export function getViewers(): ReadonlyToken[] {
  const asPlayer = session.role === 'player';
  return state.tokens.filter(
    (t) =>
      t &&
      !t.hidden &&
      t.hp > 0 &&
      !t.dead &&
      (t.layer === undefined || (t.layer as string) === 'tok') &&
      Number.isFinite(t.x) &&
      Number.isFinite(t.y) &&
      (t.pj || (asPlayer && ownsToken(t))),
  );
}

/** The centre of a token's square, where its sight starts. */
export function viewerCentre(token: ReadonlyToken): { x: number; y: number } {
  const size = tokenSize(token);
  return { x: (token.x + size / 2) * CELL_SIZE, y: (token.y + size / 2) * CELL_SIZE };
}

export function getReveals(): { reveals: FogReveal[]; viewers: ReadonlyToken[] } {
  const viewers = getViewers();
  const reveals: FogReveal[] = [];
  const lightInSight = state.fogLOS !== false && viewers.length > 0;
  for (const light of state.sources ?? []) {
    if (!isUsableLight(light)) continue;
    reveals.push({ x: light.x, y: light.y, r: lightRadiusCells(light) * CELL_SIZE, inner: 0.45, light: lightInSight });
  }
  for (const token of viewers) {
    const a = tokenSize(token) * CELL_SIZE;
    const { x: cx, y: cy } = viewerCentre(token);
    reveals.push({ x: cx, y: cy, r: a / 2 + AURA_MARGIN_CELLS * CELL_SIZE, inner: 0.55, light: false });
    const vision = visionMetres(token);
    if (vision) reveals.push({ x: cx, y: cy, r: (vision / METRES_PER_CELL) * CELL_SIZE + a / 2, inner: 0.8, light: false });
  }
  return { reveals, viewers };
}

/**
 * Everything the mask depends on besides the world rectangle. The revealed cells enter by their
 * keys, not their count: painting one cell and hiding another elsewhere must rebuild the fog.
 */
export function fogSignature(): string {
  const lights = (state.sources ?? []).map((l) => (l ? `${l.x},${l.y},${l.r}` : '')).join(';');
  return [
    visionSignals.geometryVersion,
    state.fogLOS !== false,
    state.expReset ?? 0,
    Object.keys(state.revealed ?? {}).join(';'),
    lights,
    viewersSignature(),
    ui.playerView,
  ].join('|');
}

/** Who sees, from where and how far: a change of the tokens matters to the fog only when this changes. */
export function viewersSignature(): string {
  return getViewers()
    .map((t) => `${t.id}:${[t.x, t.y, t.size, t.vision ?? 0].join(',')}`)
    .join(';');
}

/** Brush sides offered in the fog panel. */
export const FOG_BRUSH_SIZES = [1, 3, 5, 9] as const;

export const fogBrush: { size: (typeof FOG_BRUSH_SIZES)[number] } = { size: 1 };

/** The cell keys that a brush of side n covers around a world point. */
export function brushCells(x: number, y: number, n: number): string[] {
  const h = (n - 1) / 2;
  const c = Math.floor(x / CELL_SIZE);
  const r = Math.floor(y / CELL_SIZE);
  const keys: string[] = [];
  for (let col = c - Math.floor(h); col <= c + Math.ceil(h); col++) {
    for (let row = r - Math.floor(h); row <= r + Math.ceil(h); row++) keys.push(`${col},${row}`);
  }
  return keys;
}

/** Reveals, or with `erase` hides, the cells under the brush; the stroke's release saves them. */
export function paintFogBrush(point: { x: number; y: number }, erase = false): void {
  if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) return;
  const cells = brushCells(point.x, point.y, fogBrush.size);
  changeTable(
    { fog: true },
    (table) => {
      const revealed = (table.revealed ??= {});
      for (const key of cells) {
        if (erase) delete revealed[key];
        else revealed[key] = 1;
      }
    },
    { save: false },
  );
}

/** A brush gesture erases in "hide" mode, or in "reveal" mode while Alt is held. */
export function fogBrushErases(altKey: boolean): boolean {
  return (ui.fogBrushMode === 'hide' && !altKey) || (ui.fogBrushMode === 'reveal' && altKey);
}
