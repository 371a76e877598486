// Pings: short bursts of rings at a spot of the board, sent to the whole table.
import { requestBoardFrame, requestMotionFrame } from '../core/board-frames';
import type { Ping } from '../model/board';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { ownsToken } from '../core/helpers';
import { parseColor, safeHexColor } from '../core/color';
import { getCanvasRect } from './canvas';
import { isPlayer } from './selection';

export const PING_LIMIT = 20;
export const PING_LIFE_MS = 2600;
export const DEFAULT_PING_COLOR = '#d6b066';
const PLAYER_PING_COLOR = '#6a9be0';
const PING_NAME_MAX = 30;

/** Recent pings, newest last. */
export const PINGS: Ping[] = [];

export function addPing(x: number, y: number, color = DEFAULT_PING_COLOR, name = ''): void {
  PINGS.push({ x, y, color, name, t: performance.now() });
  if (PINGS.length > PING_LIMIT) PINGS.splice(0, PINGS.length - PING_LIMIT);
  requestBoardFrame();
  routines.playSfx('bell');
}

function toHex(rgb: readonly number[]): string {
  return `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

/** A player pings in the colour of the first own token; a token's colour may be any text. */
export function pingColor(): string {
  if (!isPlayer()) return DEFAULT_PING_COLOR;
  const own = state.tokens.find((t) => ownsToken(t));
  return own ? toHex(parseColor(own.color)) : PLAYER_PING_COLOR;
}

export function sendPing(point: { x: number; y: number }, centreAll: boolean): void {
  const color = pingColor();
  const name = session.currentUser?.name ?? '';
  addPing(point.x, point.y, color, name);
  if (session.role === 'local' || session.spectator) return;
  routines.broadcast('ping', { x: point.x, y: point.y, c: color, n: name, f: centreAll && !isPlayer() });
}

/** The view moves at once so that the point sits in the middle of the whole canvas. */
export function centerViewOn(x: number, y: number): void {
  const { width, height } = getCanvasRect();
  ui.view.x = width / 2 - x * ui.view.s;
  ui.view.y = height / 2 - y * ui.view.s;
}

/** A ping from a peer: anything malformed is dropped or replaced, never drawn as sent. */
export function receivePing(payload: unknown): void {
  if (!payload || typeof payload !== 'object') return;
  const { x, y, c, n, f } = payload as Record<string, unknown>;
  if (typeof x !== 'number' || typeof y !== 'number' || !Number.isFinite(x) || !Number.isFinite(y)) return;
  addPing(x, y, safeHexColor(c, DEFAULT_PING_COLOR), typeof n === 'string' ? n.slice(0, PING_NAME_MAX) : '');
  if (f === true) centerViewOn(x, y);
}

export function drawPings(ctx: CanvasRenderingContext2D, time: number): void {
  // Each ping's rings widen and fade over its life, frame after frame.
  if (PINGS.length) requestMotionFrame();
  const k = 1 / ui.view.s;
  for (let i = PINGS.length - 1; i >= 0; i--) {
    const ping = PINGS[i];
    const a = (time - ping.t) / PING_LIFE_MS;
    if (a > 1) {
      PINGS.splice(i, 1);
      continue;
    }
    const age = Math.max(0, a);
    const [r, g, b] = parseColor(ping.color);
    ctx.save();
    ctx.lineWidth = 3 * k;
    for (let ring = 0; ring < 3; ring++) {
      const q = (1.8 * age + 0.33 * ring) % 1;
      ctx.strokeStyle = `rgba(${r},${g},${b},${(1 - q) * (1 - 0.6 * age)})`;
      ctx.beginPath();
      ctx.arc(ping.x, ping.y, (8 + 70 * q) * k, 0, Math.PI * 2);
      ctx.stroke();
    }
    ctx.fillStyle = `rgb(${r},${g},${b})`;
    ctx.beginPath();
    ctx.arc(ping.x, ping.y, 5 * k, 0, Math.PI * 2);
    ctx.fill();
    if (ping.name) {
      ctx.globalAlpha = Math.min(1, 2 * (1 - age));
      ctx.translate(ping.x, ping.y - 34 * k);
      ctx.scale(k, k);
      routines.drawLabelBox(ctx, ping.name, 0, 0);
    }
    ctx.restore();
  }
}
