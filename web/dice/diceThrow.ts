// The dice thrown over the board: they fly up from the bottom edge, tumble and land in a row,
// and the roll's card follows 900 ms after the throw starts.
import { rollDie } from '../core/helpers';
import { requestBoardFrame, requestMotionFrame } from '../core/board-frames';
import { routines } from '../core/routines';
import { reducedMotion } from '../core/state';
import { drawDie } from './dieShapes';
import type { RolledDie } from './types';
import { getPanelInsets } from '../core/layout';

const MAX_THROWN = 8;
const CARD_DELAY_MS = 900;
const FLIGHT_MS = 760;
const STAY_MS = 2600;
const STAGGER_MS = 55;
const FADE_MS = 450;
const NAT20_GOLD = '#ffd36b';
const NAT1_RED = '#ff4a3a';

interface ThrownDie {
  f: number;
  v: number;
  kept: boolean;
  sx: number;
  sy: number;
  tx: number;
  ty: number;
  spin: number;
  delay: number;
  t0: number;
}

export const diceThrow: ThrownDie[] = [];
let diceThrowEnd = 0;

function dieRadius(width: number): number {
  return Math.max(20, Math.min(28, width / 40));
}

function easeOut(p: number): number {
  return 1 - (1 - p) ** 3;
}

function easeBack(p: number): number {
  return 1 + 2.5 * (p - 1) ** 3 + 1.5 * (p - 1) ** 2;
}

function boardRect(): DOMRect | null {
  const canvas = document.querySelector<HTMLCanvasElement>('#cv');
  return canvas ? canvas.getBoundingClientRect() : null;
}

export function animateDiceRoll(dice: RolledDie[], done: () => void): void {
  if (!dice.length) {
    done();
    return;
  }
  routines.playDiceSound(dice.length);
  const rect = boardRect();
  if (reducedMotion || !rect) {
    done();
    return;
  }
  const insets = getPanelInsets();
  const cx = insets.l + (rect.width - insets.l - insets.r) / 2;
  const now = performance.now();
  const n = Math.min(MAX_THROWN, dice.length);
  const s = dieRadius(rect.width);
  const spacing = 2.5 * s;
  const landingY = rect.height - 168;
  diceThrow.splice(
    0,
    diceThrow.length,
    ...dice.slice(0, MAX_THROWN).map((d, i) => ({
      f: d.f,
      v: d.v,
      kept: d.kept !== false,
      sx: cx + (Math.random() - 0.5) * 160,
      sy: rect.height + 2 * s,
      tx: cx + (i - (n - 1) / 2) * spacing,
      ty: landingY,
      spin: (Math.random() < 0.5 ? -1 : 1) * (5 + 4 * Math.random()),
      delay: STAGGER_MS * i,
      t0: now,
    })),
  );
  diceThrowEnd = now + STAY_MS + STAGGER_MS * n;
  requestBoardFrame();
  setTimeout(done, CARD_DELAY_MS);
}

function highlightOf(die: ThrownDie, landed: boolean): string | null {
  if (!landed || !die.kept || die.f !== 20) return null;
  if (die.v === 20) return NAT20_GOLD;
  if (die.v === 1) return NAT1_RED;
  return null;
}

/** One frame of the throw, in the canvas's CSS pixels whatever transform the board left set. */
export function drawDiceRoll(ctx: CanvasRenderingContext2D, now: number): void {
  if (!diceThrow.length) return;
  if (now > diceThrowEnd) {
    diceThrow.length = 0;
    return;
  }
  requestMotionFrame();
  const rect = ctx.canvas.getBoundingClientRect();
  if (!rect.width || !rect.height) return;
  const fade = Math.min(1, (diceThrowEnd - now) / FADE_MS);
  const s = dieRadius(rect.width);
  ctx.save();
  ctx.setTransform(ctx.canvas.width / rect.width, 0, 0, ctx.canvas.height / rect.height, 0, 0);
  for (const die of diceThrow) {
    const p = Math.min(1, Math.max(0, now - die.t0 - die.delay) / FLIGHT_MS);
    const landed = p >= 1;
    const x = die.sx + (die.tx - die.sx) * easeOut(p);
    const y = die.sy + (die.ty - die.sy) * easeBack(p) - Math.sin(p * Math.PI) * 60 * (1 - p);
    const face = landed ? die.v : rollDie(die.f);
    ctx.save();
    ctx.globalAlpha = landed && !die.kept ? fade * 0.35 : fade;
    ctx.translate(x, y);
    ctx.rotate((1 - easeOut(p)) * die.spin);
    const scale = 0.55 + 0.45 * easeOut(Math.min(1, 1.4 * p));
    ctx.scale(scale, scale);
    drawDie(ctx, die.f, s, String(face), highlightOf(die, landed));
    ctx.restore();
  }
  ctx.restore();
}
