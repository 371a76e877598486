// Drawing one token (disc, portrait, glow, halo, ring) and the name labels queued after the tokens.
import type { ReadonlyToken } from '../core/helpers';
import { state, ui, reducedMotion } from '../core/state';
import { routines } from '../core/routines';
import { requestAmbientFrame } from '../core/board-frames';
import { parseColor, shadeColor } from '../core/color';
import { getTokenPortrait } from './portraits';
import { board } from './boardState';
import { drawOpacity, isDown, layerOf, tokenGeometry } from '../common/boardGeometry';
import { isGmView, isSelected } from './selection';
import { goldTones } from '../core/theme';
import { MAX_PIXEL_RATIO } from './resolution';
import { drawSprite, SpriteStore } from './sprites';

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
  if (!reducedMotion) requestAmbientFrame();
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

/** Portraits cut to a disc, one per image, redrawn only when the zoom needs more pixels than it has. */
const portraitDiscs = new WeakMap<HTMLImageElement, HTMLCanvasElement>();
const MIN_DISC_PX = 32;
const MAX_DISC_PX = 1024;

/**
 * The portrait already clipped to its disc, at the next power of two above the size it shows at:
 * a disc turns about its centre without a clip, and drawing a small bitmap costs far less than
 * scaling the full image down on every frame.
 */
function portraitDisc(image: HTMLImageElement, shownPx: number): HTMLCanvasElement {
  const largest = Math.min(MAX_DISC_PX, Math.max(MIN_DISC_PX, image.naturalWidth, image.naturalHeight));
  const wanted = Math.min(largest, 2 ** Math.ceil(Math.log2(Math.max(MIN_DISC_PX, shownPx))));
  let disc = portraitDiscs.get(image);
  if (disc && disc.width >= wanted) return disc;
  disc = document.createElement('canvas');
  disc.width = disc.height = wanted;
  const c = disc.getContext('2d')!;
  c.beginPath();
  c.arc(wanted / 2, wanted / 2, wanted / 2, 0, Math.PI * 2);
  c.clip();
  c.drawImage(image, 0, 0, wanted, wanted);
  portraitDiscs.set(image, disc);
  return disc;
}

/** The face turns with the token (a quarter turn more when prone) and greys out when it is down. */
function drawFace(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, down: boolean): void {
  const conds = token.conds ?? [];
  const turn = ((Number(token.rot) || 0) * Math.PI) / 180 + (conds.includes('prone') ? Math.PI / 2 : 0);
  if (turn) {
    ctx.translate(cx, cy);
    ctx.rotate(turn);
    ctx.translate(-cx, -cy);
  }
  const grey = down || conds.includes('unconscious') || conds.includes('paralyzed');
  if (grey) ctx.filter = 'grayscale(1) brightness(.6)';
  const portrait = getTokenPortrait(token);
  if (portrait) {
    ctx.drawImage(portraitDisc(portrait, 2 * r * ui.view.s * Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO)), cx - r, cy - r, 2 * r, 2 * r);
  } else {
    const g = ctx.createRadialGradient(cx - 0.4 * r, cy - 0.5 * r, 1, cx, cy, 1.1 * r);
    g.addColorStop(0, shadeColor(token.color, 40));
    g.addColorStop(1, shadeColor(token.color, -45));
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = 'rgba(255,246,223,.95)';
    ctx.font = `${Math.round(0.95 * r)}px "IM Fell English SC", Georgia, serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    setShadow(ctx, 'rgba(0,0,0,.7)', 3, 0);
    ctx.fillText((String(token.name ?? '').charAt(0) || '?').toUpperCase(), cx, cy + 0.06 * r);
    clearShadow(ctx);
  }
  if (grey) ctx.filter = 'none';
  if (turn) {
    ctx.translate(cx, cy);
    ctx.rotate(-turn);
    ctx.translate(-cx, -cy);
  }
}

/** Shadows are set and cleared by hand: a save and restore around each one costs more than the drawing. */
function setShadow(ctx: CanvasRenderingContext2D, color: string, blur: number, offsetY: number): void {
  ctx.shadowColor = color;
  ctx.shadowBlur = blur;
  ctx.shadowOffsetY = offsetY;
}

function clearShadow(ctx: CanvasRenderingContext2D): void {
  ctx.shadowColor = 'rgba(0,0,0,0)';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetY = 0;
}

function drawRing(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number): void {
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
}

const bodies = new SpriteStore<number>();
/** Every token of a size casts the same shadow. */
const shadows = new SpriteStore<number>();
/** The shadow reaches past the disc by its blur and offset, in canvas pixels whatever the zoom. */
const SHADOW_SPREAD_PX = 24;

/** Fonts that arrive later change the initials drawn on discs without portraits. */
let fontsLoaded = 0;
let watchingFonts = false;

function fontsEpoch(): number {
  if (!watchingFonts && typeof document !== 'undefined' && document.fonts) {
    watchingFonts = true;
    document.fonts.addEventListener('loadingdone', () => fontsLoaded++);
  }
  return fontsLoaded;
}

function paintShadow(ctx: CanvasRenderingContext2D, cx: number, cy: number, r: number): void {
  ctx.fillStyle = 'rgba(0,0,0,.35)';
  setShadow(ctx, 'rgba(0,0,0,.6)', 10, 4);
  ctx.beginPath();
  ctx.arc(cx, cy + 1, 0.96 * r, 0, Math.PI * 2);
  ctx.fill();
  clearShadow(ctx);
}

/** What a token's disc shows (its face, frame and hit-point ring), named for its sprite. */
interface BodyLook {
  key: string;
  portrait: HTMLImageElement | null;
  frame: { ref: string; reach: number } | null;
  ring: boolean;
  down: boolean;
  /** World pixels from the centre. */
  reach: number;
}

function bodyLook(token: ReadonlyToken, r: number): BodyLook {
  const down = isDown(token);
  const frame = layerOf(token) !== 'decor' ? routines.tokenFrameExtent(token, r) : null;
  const ring = ringShown();
  const portrait = getTokenPortrait(token);
  const conds = token.conds ?? [];
  const key = [
    r,
    down,
    token.color,
    portrait ? '' : `${String(token.name ?? '').charAt(0)}|${fontsEpoch()}`,
    Number(token.rot) || 0,
    conds.includes('prone'),
    conds.includes('unconscious') || conds.includes('paralyzed'),
    frame ? `${frame.ref}|${frame.reach}` : '',
    ring ? `${token.hp}/${token.max}` : '',
  ].join('|');
  return { key, portrait, frame, ring, down, reach: Math.max(r + 4, frame?.reach ?? 0) };
}

function paintBody(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, look: BodyLook): void {
  drawFace(ctx, token, cx, cy, r, look.down);
  if (look.frame) routines.drawTokenFrame(ctx, token, cx, cy, r);
  if (look.ring) drawRing(ctx, token, cx, cy, r);
}

/** The disc, its frame and its hit-point ring: what stays the same while the token does. */
function drawBody(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, now: number): void {
  const look = bodyLook(token, r);
  drawSprite(ctx, bodies.get(token.id, now), look.key, look.portrait, cx, cy, look.reach, 0, (target) => paintBody(target, token, cx, cy, r, look));
}

/**
 * Shadow, disc and badges in one bitmap, for a token drawn opaque with nothing that moves under,
 * on or over its disc: a crowded board copied three bitmaps a token, each from a canvas of its
 * own, and each copy from another canvas costs more than the pixels it lays.
 */
const wholes = new SpriteStore<number>();

/** How far a token drawn whole reaches from its centre, in world pixels, at board scale `k`. */
function wholeReach(r: number, body: BodyLook, badges: { reach: number } | null, k: number): number {
  return Math.max(r + SHADOW_SPREAD_PX / k, body.reach, badges?.reach ?? 0);
}

function drawWhole(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number, now: number): void {
  const body = bodyLook(token, r);
  const badges = routines.conditionBadgesExtent(token, r);
  const reach = wholeReach(r, body, badges, Math.abs(ctx.getTransform().a));
  drawSprite(ctx, wholes.get(token.id, now), `${body.key}#${badges?.key ?? ''}`, body.portrait, cx, cy, reach, 0, (target) => {
    paintShadow(target, cx, cy, r);
    paintBody(target, token, cx, cy, r, body);
    if (badges) routines.drawConditionBadges(target, token, cx, cy, r);
  });
}

/** Each portrait image by a number of its own, so that a key can name which one a token shows. */
const portraitNumbers = new WeakMap<HTMLImageElement, number>();
let portraitsNumbered = 0;

function portraitNumber(image: HTMLImageElement | null): number {
  if (!image) return 0;
  let n = portraitNumbers.get(image);
  if (n === undefined) portraitNumbers.set(image, (n = ++portraitsNumbered));
  return n;
}

/** Whether a token's look changes from frame to frame: its effects, the turn's glow or the selection's pulse. */
export function tokenMoves(token: ReadonlyToken): boolean {
  return token.id === activeCombatantId() || isSelected(token) || routines.wearsTokenEffects(token);
}

/**
 * What a token that does not move looks like, named for a bitmap of many tokens (its place, opacity,
 * disc, frame, ring, badges and death mark), and how far it reaches from its centre in world
 * pixels at board scale `k`. Its bitmaps count as shown at `now`: kept in the layer's bitmap, the
 * token is not drawn at every frame, and they must outlive a pause so that a pan or a change of
 * another token makes the layer's bitmap again without painting every token anew.
 */
export function stillTokenLook(token: ReadonlyToken, k: number, now: number): { key: string; cx: number; cy: number; reach: number } {
  const { cx, cy, r } = tokenGeometry(token);
  const body = bodyLook(token, r);
  const badges = routines.conditionBadgesExtent(token, r);
  const opacity = drawOpacity(token, board.activeLayer);
  (opacity === 1 && !token.dead ? wholes : bodies).get(token.id, now);
  const key = `${token.id}@${cx},${cy}|${opacity}|${token.dead ? 1 : 0}|${body.key}#${badges?.key ?? ''}|${portraitNumber(body.portrait)}`;
  return { key, cx, cy, reach: wholeReach(r, body, badges, k) };
}

/** Whether the token shows on this board: the players' view leaves hidden tokens out. */
export function tokenShown(token: ReadonlyToken): boolean {
  return !(token.hidden && ui.playerView);
}

/** Draws a shown token, under the board's world transform. */
export function drawToken(ctx: CanvasRenderingContext2D, token: ReadonlyToken, time: number): void {
  const { cx, cy, r } = tokenGeometry(token);
  const now = performance.now();
  const opacity = drawOpacity(token, board.activeLayer);
  const active = token.id === activeCombatantId();
  const selected = isSelected(token);
  ctx.save();
  ctx.globalAlpha = opacity;
  routines.drawTokenEffectsUnder(ctx, token, cx, cy, r, time);
  // Drawn whole, the parts of a token seen through one another would show as one faded picture.
  if (opacity === 1 && !active && !selected && !token.dead && !routines.wearsTokenEffects(token)) {
    drawWhole(ctx, token, cx, cy, r, now);
  } else {
    drawSprite(ctx, shadows.get(r, now), '', null, cx, cy, r, SHADOW_SPREAD_PX, (target) => paintShadow(target, cx, cy, r));
    if (active) drawTurnGlow(ctx, cx, cy, r, time);
    if (selected) {
      ctx.fillStyle = '#f0d38a';
      if (!reducedMotion) requestAmbientFrame();
      setShadow(ctx, 'rgba(255,215,120,.9)', reducedMotion ? 18 : 18 + 6 * Math.sin(time * 0.004), 0);
      ctx.beginPath();
      ctx.arc(cx, cy, r + 2, 0, Math.PI * 2);
      ctx.fill();
      clearShadow(ctx);
    }
    drawBody(ctx, token, cx, cy, r, now);
    routines.drawTokenEffectsOver(ctx, token, cx, cy, r, time);
    routines.drawConditionBadges(ctx, token, cx, cy, r);
  }
  ctx.restore();
}

/** Queues a shown token's name for the labels drawn over all the tokens; decor has none. */
export function queueTokenLabel(token: ReadonlyToken): void {
  const layer = layerOf(token);
  if (layer === 'decor') return;
  const { cx, cy, r } = tokenGeometry(token);
  board.pendingLabels.push({ token, cx, cy, r, down: isDown(token), layer });
}

function labelFamily(): string {
  const now = performance.now();
  if (now - labelFont.at > LABEL_FONT_REFRESH_MS) {
    const family = getComputedStyle(document.body).getPropertyValue('--f-ui').trim();
    labelFont = { family: family || 'Georgia, serif', at: now };
  }
  return labelFont.family;
}

/** Text widths per font, so a label that shows on every frame is measured once. */
const labelWidths = new Map<string, number>();
let labelWidthsFont = '';
const LABEL_WIDTHS_KEPT = 2000;

function labelWidth(ctx: CanvasRenderingContext2D, font: string, text: string): number {
  if (labelWidthsFont !== font || labelWidths.size > LABEL_WIDTHS_KEPT) {
    labelWidths.clear();
    labelWidthsFont = font;
  }
  let width = labelWidths.get(text);
  if (width === undefined) {
    width = ctx.measureText(text).width;
    labelWidths.set(text, width);
  }
  return width;
}

/**
 * Draws the queued labels. `hovered` is the token under the pointer, found once per frame by the
 * caller rather than once per label.
 */
export function drawPendingLabels(ctx: CanvasRenderingContext2D, hovered: ReadonlyToken | undefined, dragged: ReadonlyToken | undefined): void {
  const queue = board.pendingLabels;
  board.pendingLabels = [];
  if (!queue.length) return;
  const d = 1 / Math.max(0.55, Math.min(ui.view.s, 2.2));
  const f = 13.5 * d;
  const h = 1.75 * f;
  const { hi, mid } = goldTones;
  const edge = withAlpha(mid, 0.55);
  ctx.save();
  const font = `600 ${f}px ${labelFamily()}`;
  ctx.font = font;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.lineCap = 'round';
  for (const { token, cx, cy, r, down, layer } of queue) {
    const wanted = board.altHeld || isSelected(token) || token === dragged || token === hovered;
    const previous = board.labelFade.get(token.id) ?? 0;
    const fade = wanted ? Math.min(1, previous + 0.16) : Math.max(0, previous - 0.1);
    board.labelFade.set(token.id, fade);
    if (fade <= 0.01) continue;
    const e = fade * fade * (3 - 2 * fade);
    const text = String(token.name ?? '') + (token.hidden ? ' · caché' : '') + (layer === 'gm' ? ' · MJ' : '');
    const width = labelWidth(ctx, font, text) + 1.3 * f;
    // It slides 4 d down into place while it fades in.
    const top = cy + r + 6 * d - (1 - e) * 4 * d;
    ctx.globalAlpha = e;
    ctx.fillStyle = 'rgba(14,12,10,.82)';
    setShadow(ctx, 'rgba(0,0,0,.55)', 8 * d, 2 * d);
    ctx.beginPath();
    ctx.roundRect(cx - width / 2, top, width, h, h / 2);
    ctx.fill();
    clearShadow(ctx);
    ctx.lineWidth = d;
    ctx.strokeStyle = edge;
    ctx.stroke();
    const m = Math.min(width * 0.22, 14 * d);
    ctx.strokeStyle = withAlpha(token.color ? token.color : hi, 0.9);
    ctx.lineWidth = 2 * d;
    ctx.beginPath();
    ctx.moveTo(cx - m, top + h - 2.2 * d);
    ctx.lineTo(cx + m, top + h - 2.2 * d);
    ctx.stroke();
    ctx.fillStyle = down ? '#e0786c' : token.hidden ? 'rgba(240,232,220,.7)' : '#f3ebdf';
    ctx.fillText(text, cx, top + h / 2 + 0.5 * d);
  }
  ctx.restore();
}
