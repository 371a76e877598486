// The effects tool on the board: the drag or click that casts, the cast itself, the three channel
// messages, and the preview of the area being dragged or aimed.
import { CELL_SIZE as C, state, ui } from '../core/state';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { showToast } from '../core/toast';
import { changeTable } from '../core/table-changes';
import { requestBoardFrame } from '../core/board-frames';
import { applyActiveLayer } from '../board/selection';
import { makeId } from '../common/assetKeys';
import { formatMetres, snapToGrid } from '../common/units';
import type { ToolHandler, ToolPress } from '../board/toolDispatch';
import type { Mark } from '../model/board';
import { effectOf, type EffectArea, type EffectShape } from './catalogue';
import { boundEffectLength, effectGeometry, traceEffectShape, validateEffectArea, type Vec } from './effectGeometry';
import { playVfx } from './effectPlays';
import { rgba } from './particles';
import { aimToArea, cancelAim, tokenCentreAt } from './aim';
import { effectTool, vfxTool } from './toolState';

/** Under this a release is a click. */
const CLICK_PX = 8;
const ZONE_ID_MAX = 40;
/** Zones the game master keeps for one player; more asks are refused. */
export const MAX_ZONES_PER_PLAYER = 20;
export const ZONE_LIMIT_TEXT = `Tu as déjà ${MAX_ZONES_PER_PLAYER} zones sur la carte : retires-en une dans « Effets visuels » pour en poser une autre.`;

const isOnline = () => session.role !== 'local';
const zoneCount = (owner: string) => state.marks.filter((m) => m?.kind === 'vfx' && m.owner === owner).length;
const isOnlinePlayer = () => session.role === 'player';

export function vfxStartPoint(shape: EffectShape, p: Vec): Vec {
  if (shape === 'bolt' || shape === 'beam' || shape === 'cone' || shape === 'line') {
    const centre = tokenCentreAt(p);
    if (centre) return centre;
  }
  if (!state.grid) return { x: p.x, y: p.y };
  if (shape === 'circle' || shape === 'cone') return snapToGrid(p, state.grid);
  return { x: Math.floor(p.x / C) * C + C / 2, y: Math.floor(p.y / C) * C + C / 2 };
}

/** Where a drag's end lands: on a token's centre for a bolt or beam, else whole cells with the grid on. */
export function vfxDragEnd(sketch: EffectArea, p: Vec, grid: boolean, centreAt: (p: Vec) => Vec | null = tokenCentreAt): Vec {
  if (sketch.sh === 'bolt' || sketch.sh === 'beam') return centreAt(p) ?? p;
  const dx = p.x - sketch.x;
  const dy = p.y - sketch.y;
  const d = Math.hypot(dx, dy);
  if (!grid || d <= 1) return p;
  const snapped = Math.max(C, Math.round(d / C) * C);
  return { x: sketch.x + (dx / d) * snapped, y: sketch.y + (dy / d) * snapped };
}

/** A released sketch: a click gives a one-cell sphere or a 0.9-cell impact, other shapes need a drag. */
export function releasedArea(sketch: EffectArea): EffectArea | null {
  if (effectGeometry(sketch).len >= CLICK_PX) return sketch;
  if (sketch.sh === 'burst') return { ...sketch, ex: sketch.x + 0.9 * C, ey: sketch.y };
  if (sketch.sh === 'circle') return { ...sketch, ex: sketch.x + C, ey: sketch.y };
  return null;
}

function down(e: PointerEvent, p: Vec): ToolPress {
  if (session.spectator) return false;
  const pending = effectTool.pendingAim;
  if (pending) {
    castEffect(aimToArea(pending, p), pending.stay);
    if (!e.shiftKey) cancelAim();
    return true;
  }
  if (ui.boardTool !== 'vfx' || ui.editMode) return false;
  const s = vfxStartPoint(vfxTool.sh, p);
  effectTool.sketch = { sh: vfxTool.sh, fx: vfxTool.fx, x: s.x, y: s.y, ex: s.x, ey: s.y };
  requestBoardFrame();
  return true;
}

function move(_e: PointerEvent, p: Vec): void {
  const sketch = effectTool.sketch;
  if (!sketch) return;
  const end = vfxDragEnd(sketch, p, !!state.grid);
  sketch.ex = end.x;
  sketch.ey = end.y;
  requestBoardFrame();
}

function up(): void {
  const sketch = effectTool.sketch;
  effectTool.sketch = null;
  if (!sketch) return;
  const area = releasedArea(sketch);
  if (!area) {
    showToast('Clique et glisse pour donner une direction et une taille');
    return;
  }
  castEffect(area, vfxTool.stay);
}

function cancel(): void {
  effectTool.sketch = null;
  requestBoardFrame();
}

export const vfxToolHandler: ToolHandler = { down, move, up, cancel };

export function castEffect(area: EffectArea, lasting: boolean): void {
  const a = boundEffectLength({
    sh: area.sh, fx: area.fx, x: Math.round(area.x), y: Math.round(area.y), ex: Math.round(area.ex), ey: Math.round(area.ey),
  });
  if (lasting && a.sh !== 'bolt') {
    // The game master would refuse it without a word: the player hears it here instead.
    if (isOnlinePlayer() && zoneCount(session.currentUser?.id ?? '') >= MAX_ZONES_PER_PLAYER) {
      showToast(ZONE_LIMIT_TEXT);
      return;
    }
    const zone: Mark = { id: makeId('v'), kind: 'vfx', ...a, sh: a.sh === 'burst' ? 'circle' : a.sh, owner: session.currentUser?.id ?? null };
    // A player's zone shows on his board at once; the game master stores it for the table.
    const player = isOnlinePlayer();
    if (player) routines.broadcast('vfxadd', { m: zone, u: session.currentUser?.id });
    changeTable(
      { marks: true },
      (table) => {
        table.marks.push(player ? zone : applyActiveLayer(zone));
      },
      { save: !player },
    );
    return;
  }
  playVfx(a);
  if (isOnline() && !session.spectator) routines.broadcast('vfx', { v: a });
}

/** A one-shot from a peer; spectators see them too. */
export function receiveVfx(payload: unknown): void {
  const area = validateEffectArea((payload as { v?: unknown } | null)?.v);
  if (area) playVfx(area);
}

/** The game master stores a player's zone; the owner is the sender the server stamped, never a field of the payload. */
export function receiveVfxAdd(payload: unknown, sender: unknown): void {
  if (session.role !== 'gm' || typeof sender !== 'string' || !sender) return;
  const m = (payload as { m?: Record<string, unknown> } | null)?.m;
  const area = validateEffectArea(m);
  if (!m || !area || area.sh === 'bolt' || zoneCount(sender) >= MAX_ZONES_PER_PLAYER) return;
  let id = typeof m.id === 'string' || typeof m.id === 'number' ? String(m.id).slice(0, ZONE_ID_MAX) : '';
  if (!id || state.marks.some((mark) => mark?.id === id)) id = makeId('v');
  const zone: Mark = { id, kind: 'vfx', ...area, sh: area.sh === 'burst' ? 'circle' : area.sh, owner: sender };
  changeTable(
    { marks: true },
    (table) => {
      table.marks.push(zone);
    },
    { origin: 'remote', save: true },
  );
}

/** A player removes only his own zones. */
export function receiveVfxDel(payload: unknown, sender: unknown): void {
  if (session.role !== 'gm' || typeof sender !== 'string' || !sender) return;
  const id = (payload as { id?: unknown } | null)?.id;
  const zone = state.marks.find((m) => m?.kind === 'vfx' && m.id === id && m.owner === sender);
  if (!zone) return;
  changeTable(
    { marks: true },
    (table) => {
      const at = table.marks.findIndex((m) => m === zone);
      if (at >= 0) table.marks.splice(at, 1);
    },
    { origin: 'remote', save: true },
  );
}

/** "portée", "rayon"… and the length, as the preview labels an area. */
export function previewLabel(a: EffectArea, len: number): string {
  const word = a.sh === 'bolt' || a.sh === 'beam' ? 'portée ' : a.sh === 'circle' || a.sh === 'burst' ? 'rayon ' : a.sh === 'cone' ? 'cône ' : 'ligne ';
  return `${effectOf(a.fx).n} · ${word}${formatMetres(len)} m`;
}

export function drawAimPreview(ctx: CanvasRenderingContext2D, now: number): void {
  const pending = effectTool.pendingAim;
  let area = effectTool.sketch;
  // A pointer moving over the board draws nothing by itself: an aim keeps the frames coming.
  if (pending || area) requestBoardFrame();
  if (!area && pending && ui.hoverPoint) area = aimToArea(pending, ui.hoverPoint);
  if (!area) return;
  let { len } = effectGeometry(area);
  if (len < 2) {
    if (area.sh !== 'burst') return;
    area = { ...area, ex: area.x + 0.9 * C, ey: area.y };
    len = 0.9 * C;
  }
  const s = ui.view.s;
  const c1 = effectOf(area.fx).c[1];
  ctx.save();
  ctx.globalCompositeOperation = 'source-over';
  ctx.setLineDash([10 / s, 6 / s]);
  ctx.lineDashOffset = -now / 40 / s;
  ctx.lineWidth = 2 / Math.min(1, s);
  if (area.sh === 'bolt') {
    ctx.strokeStyle = rgba(c1, 0.9);
    ctx.beginPath();
    ctx.moveTo(area.x, area.y);
    ctx.lineTo(area.ex, area.ey);
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.beginPath();
    ctx.arc(area.ex, area.ey, 0.3 * C, 0, Math.PI * 2);
    ctx.stroke();
  } else {
    traceEffectShape(ctx, area, 1);
    ctx.fillStyle = rgba(c1, 0.14);
    ctx.fill();
    ctx.strokeStyle = rgba(c1, 0.95);
    ctx.stroke();
  }
  ctx.setLineDash([]);
  const round = area.sh === 'circle' || area.sh === 'burst';
  const lx = round && effectTool.sketch && effectGeometry(effectTool.sketch).len < 2 ? area.x : area.ex;
  const ly = round && effectTool.sketch && effectGeometry(effectTool.sketch).len < 2 ? area.y : area.ey;
  ctx.translate(lx, ly - 28 / s);
  ctx.scale(1 / s, 1 / s);
  routines.drawLabelBox(ctx, previewLabel(area, len), 0, 0);
  ctx.restore();
}
