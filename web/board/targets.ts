// This participant's own targets: the chip above the board, the reticles, and the hit verdicts
// that attack rolls keep. Targets are local: never saved, never sent.
import { requestMotionFrame } from '../core/board-frames';
import type { TargetResult } from '../model/chat';
import type { CharacterSheet } from '../model/token';
import { state, ui, reducedMotion } from '../core/state';
import { escapeHtml, queryElement, type ReadonlyToken } from '../core/helpers';
import { activeCustomSystem } from '../common/customRules';
import { tokenGeometry } from '../common/boardGeometry';
import { isPlayer } from './selection';

export const targetIds = new Set<number>();

const RETICLE_SPIN = 0.0008;
const RETICLE_COLOR = 'rgba(230,60,50,.95)';
const RETICLE_GLOW = 'rgba(230,60,50,.8)';

/** The targeted tokens on the table; a hidden one is left out of what a player sees. */
export function getTargets(): ReadonlyToken[] {
  const hideHidden = isPlayer() || ui.playerView;
  return state.tokens.filter((t) => targetIds.has(t.id) && !(hideHidden && t.hidden));
}

/** Armour class under the built-in rules; 0 (no verdict) under a custom system or without one. */
export function armourClass(token: ReadonlyToken): number {
  if (activeCustomSystem(state)) return 0;
  const ac = Number((token.sheet as CharacterSheet | undefined)?.ac);
  return Number.isFinite(ac) ? ac : 0;
}

/** A natural 20 always hits and is critical, a natural 1 always misses. */
export function targetVerdict(ac: number, total: number, natural: number | null): Pick<TargetResult, 'hit' | 'crit'> {
  if (!(ac > 0)) return { hit: null };
  const hit = natural === 20 || (natural !== 1 && total >= ac);
  return natural === 20 ? { hit, crit: true } : { hit };
}

export function evaluateTargets(total: number, natural: number | null): TargetResult[] {
  return getTargets().map((t) => ({ id: t.id, n: t.name, ...targetVerdict(armourClass(t), total, natural) }));
}

export function renderTargetChip(): void {
  for (const id of targetIds) if (!state.tokens.some((t) => t.id === id)) targetIds.delete(id);
  const chip = queryElement('#targetChip');
  if (!chip) return;
  const targets = getTargets();
  chip.hidden = targets.length === 0;
  if (!targets.length) {
    chip.innerHTML = '';
    return;
  }
  const names = targets.map((t) => `<b>${escapeHtml(t.name)}</b>`).join(', ');
  chip.innerHTML =
    `<span class="tsign" aria-hidden="true">◎</span> Cible${targets.length > 1 ? 's' : ''} : ${names} ` +
    '<button type="button" id="targetClear" title="Ne plus cibler (Échap)" aria-label="Ne plus cibler (Échap)">×</button>';
}

export function toggleTarget(token: ReadonlyToken): void {
  if (targetIds.has(token.id)) targetIds.delete(token.id);
  else targetIds.add(token.id);
  renderTargetChip();
}

export function clearTargets(): void {
  targetIds.clear();
  renderTargetChip();
}

/** Board layer: a turning red reticle around each target, in world pixels. */
export function drawTargets(ctx: CanvasRenderingContext2D, time: number): void {
  const targets = getTargets();
  if (!targets.length) return;
  const turn = reducedMotion ? 0 : time * RETICLE_SPIN;
  if (!reducedMotion) requestMotionFrame();
  ctx.save();
  ctx.strokeStyle = RETICLE_COLOR;
  ctx.lineWidth = 2.5;
  ctx.shadowColor = RETICLE_GLOW;
  ctx.shadowBlur = 8;
  ctx.lineCap = 'round';
  for (const t of targets) {
    const { a, cx, cy } = tokenGeometry(t);
    const r = a / 2 + 4;
    ctx.beginPath();
    for (let q = 0; q < 4; q++) {
      const mid = turn + (q * Math.PI) / 2;
      ctx.moveTo(cx + r * Math.cos(mid - 0.5), cy + r * Math.sin(mid - 0.5));
      ctx.arc(cx, cy, r, mid - 0.5, mid + 0.5);
      ctx.moveTo(cx + (r - 6) * Math.cos(mid), cy + (r - 6) * Math.sin(mid));
      ctx.lineTo(cx + (r + 7) * Math.cos(mid), cy + (r + 7) * Math.sin(mid));
    }
    ctx.stroke();
  }
  ctx.restore();
}
