// Drawing one token (disc, portrait, glow, halo, ring) and the name labels queued after the tokens.
import type { Token } from '../characters/types';
import { state, ui, reducedMotion } from '../core/state';
import { routines } from '../core/routines';
import { parseColor, shadeColor } from '../core/color';
import { getTokenPortrait } from '../characters/portraits';
import { board } from './boardState';
import { drawOpacity, isDown, layerOf, tokenGeometry } from './geometry';
import { isGmView, isSelected } from './selection';
import { goldTones } from '../core/theme';

const LABEL_FONT_REFRESH_MS = 2000;
let labelFont = { family: 'Georgia, serif', at: -Infinity };

/** Any colour text, even a malformed one from a peer, gives a colour the canvas accepts. */
function withAlpha(text: unknown, alpha: number): string {
  const [r, g, b] = parseColor(text);
  return `rgba(${r},${g},${b},${alpha})`;
}

function activeCombatantId(): unknown {
  if (!(state.turn >= 0)) return undefined;
  const entry = state.order?.[state.turn] as { id?: unknown } | undefined;
  return entry?.id;
}

function ringShown(): boolean {
  return state.hpRing === 'all' || (state.hpRing === 'gm' && isGmView());
}

function drawTurnGlow(ctx: CanvasRenderingContext2D, cx: number, cy: number, r: number, time: number): void {
  const t = reducedMotion ? 0 : time;
  const p = 0.82 + 0.18 * Math.sin(t * 0.0022);
  const { hi, mid } = goldTones;
  const glow = ctx.createRadialGradient(cx, cy, 0.9 * r, cx, cy, 1.55 * r);
  glow.addColorStop(0, withAlpha(hi, 0.38 * p));
  glow.addColorStop(0.5, withAlpha(mid, 0.14 * p));
  glow.addColorStop(1, withAlpha(mid, 0));
  ctx.fillStyle = glow;
  ctx.beginPath();
  ctx.arc(cx, cy, 1.55 * r, 0, Math.PI * 2);
  ctx.fill();
  ctx.save();
  ctx.globalCompositeOperation = 'lighter';
  ctx.lineCap = 'round';
  const phi = t * 0.0009;
  for (const head of [phi, phi + Math.PI]) {
    for (let k = 0; k < 10; k++) {
      const c = k / 10;
      ctx.strokeStyle = withAlpha(hi, 0.7 * (1 - c) * p);
      ctx.lineWidth = 2.2 * (1 - c) + 0.4;
      ctx.beginPath();
      ctx.arc(cx, cy, r + 5, head - 1.1 * c - 0.11, head - 1.1 * c);
      ctx.stroke();
    }
  }
  ctx.restore();
}

function drawFace(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number, down: boolean): void {
  ctx.save();
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, Math.PI * 2);
  ctx.clip();
  const conds = token.conds ?? [];
  const turn = ((Number(token.rot) || 0) * Math.PI) / 180 + (conds.includes('prone') ? Math.PI / 2 : 0);
  if (turn) {
    ctx.translate(cx, cy);
    ctx.rotate(turn);
    ctx.translate(-cx, -cy);
  }
  if (down || conds.includes('unconscious') || conds.includes('paralyzed')) ctx.filter = 'grayscale(1) brightness(.6)';
  const portrait = getTokenPortrait(token);
  if (portrait) {
    ctx.drawImage(portrait, cx - r, cy - r, 2 * r, 2 * r);
  } else {
    const g = ctx.createRadialGradient(cx - 0.4 * r, cy - 0.5 * r, 1, cx, cy, 1.1 * r);
    g.addColorStop(0, shadeColor(token.color, 40));
    g.addColorStop(1, shadeColor(token.color, -45));
    ctx.fillStyle = g;
    ctx.fillRect(cx - r, cy - r, 2 * r, 2 * r);
    ctx.fillStyle = 'rgba(255,246,223,.95)';
    ctx.font = `${Math.round(0.95 * r)}px "IM Fell English SC", Georgia, serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.shadowColor = 'rgba(0,0,0,.7)';
    ctx.shadowBlur = 3;
    ctx.fillText((String(token.name ?? '').charAt(0) || '?').toUpperCase(), cx, cy + 0.06 * r);
  }
  ctx.restore();
}

function drawRing(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void {
  ctx.save();
  ctx.lineWidth = 4;
  ctx.lineCap = 'round';
  ctx.strokeStyle = 'rgba(0,0,0,.45)';
  ctx.beginPath();
  ctx.arc(cx, cy, r + 1, 0, Math.PI * 2);
  ctx.stroke();
  const max = Number(token.max) || 0;
  const f = max > 0 ? Math.min(1, Math.max(0, Number(token.hp) || 0) / max) : 0;
  if (f > 0) {
    ctx.strokeStyle = f > 0.5 ? '#6fbf7f' : f > 0.25 ? '#e6b84a' : '#e0473a';
    ctx.beginPath();
    ctx.arc(cx, cy, r + 1, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * f);
    ctx.stroke();
  }
  ctx.restore();
}

export function drawToken(ctx: CanvasRenderingContext2D, token: Token, time: number): void {
  if (token.hidden && ui.playerView) return;
  const { cx, cy, r } = tokenGeometry(token);
  const layer = layerOf(token);
  const down = isDown(token);
  ctx.save();
  ctx.globalAlpha = drawOpacity(token, board.activeLayer);
  routines.drawTokenEffectsUnder(ctx, token, time);
  ctx.save();
  ctx.fillStyle = 'rgba(0,0,0,.35)';
  ctx.shadowColor = 'rgba(0,0,0,.6)';
  ctx.shadowBlur = 10;
  ctx.shadowOffsetY = 4;
  ctx.beginPath();
  ctx.arc(cx, cy + 1, 0.96 * r, 0, Math.PI * 2);
  ctx.fill();
  ctx.restore();
  if (token.id === activeCombatantId()) drawTurnGlow(ctx, cx, cy, r, time);
  if (isSelected(token)) {
    ctx.save();
    ctx.fillStyle = '#f0d38a';
    ctx.shadowColor = 'rgba(255,215,120,.9)';
    ctx.shadowBlur = reducedMotion ? 18 : 18 + 6 * Math.sin(time * 0.004);
    ctx.beginPath();
    ctx.arc(cx, cy, r + 2, 0, Math.PI * 2);
    ctx.fill();
    ctx.restore();
  }
  drawFace(ctx, token, cx, cy, r, down);
  if (layer !== 'decor') routines.drawTokenFrame(ctx, token, cx, cy, r);
  if (ringShown()) drawRing(ctx, token, cx, cy, r);
  routines.drawTokenEffectsOver(ctx, token, time);
  routines.drawConditionBadges(ctx, token, cx, cy, r);
  ctx.restore();
  if (layer !== 'decor') board.pendingLabels.push({ token, cx, cy, r, down, layer });
}

function labelFamily(): string {
  const now = performance.now();
  if (now - labelFont.at > LABEL_FONT_REFRESH_MS) {
    const family = getComputedStyle(document.body).getPropertyValue('--f-ui').trim();
    labelFont = { family: family || 'Georgia, serif', at: now };
  }
  return labelFont.family;
}

function roundedRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, radius: number): void {
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, radius);
}

/**
 * Draws the queued labels. `hovered` is the token under the pointer, found once per frame by the
 * caller rather than once per label.
 */
export function drawPendingLabels(ctx: CanvasRenderingContext2D, hovered: Token | undefined, dragged: Token | undefined): void {
  const queue = board.pendingLabels;
  board.pendingLabels = [];
  if (!queue.length) return;
  const d = 1 / Math.max(0.55, Math.min(ui.view.s, 2.2));
  const f = 13.5 * d;
  const family = labelFamily();
  const { hi, mid } = goldTones;
  for (const { token, cx, cy, r, down, layer } of queue) {
    const wanted = board.altHeld || isSelected(token) || token === dragged || token === hovered;
    const previous = board.labelFade.get(token.id) ?? 0;
    const fade = wanted ? Math.min(1, previous + 0.16) : Math.max(0, previous - 0.1);
    board.labelFade.set(token.id, fade);
    if (fade <= 0.01) continue;
    const e = fade * fade * (3 - 2 * fade);
    const text = String(token.name ?? '') + (token.hidden ? ' · caché' : '') + (layer === 'gm' ? ' · MJ' : '');
    ctx.save();
    ctx.font = `600 ${f}px ${family}`;
    const width = ctx.measureText(text).width + 1.3 * f;
    const h = 1.75 * f;
    const top = cy + r + 6 * d - (1 - e) * 4 * d;
    const left = cx - width / 2;
    ctx.globalAlpha = e;
    ctx.save();
    ctx.fillStyle = 'rgba(14,12,10,.82)';
    ctx.shadowColor = 'rgba(0,0,0,.55)';
    ctx.shadowBlur = 8 * d;
    ctx.shadowOffsetY = 2 * d;
    roundedRect(ctx, left, top, width, h, h / 2);
    ctx.fill();
    ctx.restore();
    ctx.lineWidth = d;
    ctx.strokeStyle = withAlpha(mid, 0.55);
    ctx.stroke();
    const m = Math.min(width * 0.22, 14 * d);
    ctx.strokeStyle = withAlpha(token.color ? token.color : hi, 0.9);
    ctx.lineWidth = 2 * d;
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(cx - m, top + h - 2.2 * d);
    ctx.lineTo(cx + m, top + h - 2.2 * d);
    ctx.stroke();
    ctx.fillStyle = down ? '#e0786c' : token.hidden ? 'rgba(240,232,220,.7)' : '#f3ebdf';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, cx, top + h / 2 + 0.5 * d);
    ctx.restore();
  }
}
