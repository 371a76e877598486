// How far the active combatant has moved this turn, against its speed.
import type { TurnPosition } from '../model/board';
import type { CharacterSheet, CustomSheet } from '../model/token';
import type { RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { state, ui } from '../core/state';
import { changeTable } from '../core/table-changes';
import type { ReadonlyToken } from '../core/helpers';
import { activeCustomSystem } from '../characters/customRules';
import { tokenSquare } from './geometry';

const METRES_PER_CELL = 1.5;
const SPEED_WORDS = /vit|speed|d[ée]pl|mouv/i;
const PILL_HEIGHT = 20;
const PILL_PADDING = 14;
const PILL_GAP = 10;
const OVER_FILL = 'rgba(125,32,24,.92)';
const FILL = 'rgba(20,16,10,.85)';
const OVER_TEXT = '#ffe3dd';
const TEXT = '#f0d78a';

export function getActiveCombatant(): ReadonlyToken | undefined {
  const { order, turn } = state;
  if (!Array.isArray(order) || !order.length || !(turn >= 0)) return undefined;
  const id = order[turn]?.id;
  return id === undefined ? undefined : state.tokens.find((t) => t.id === id);
}

/** Part of the turn's change: the meter's origin is saved with the turn, so players measure from it. */
export function markTurnStart(): void {
  const t = getActiveCombatant();
  const turnPos = t ? { id: t.id, x: t.x, y: t.y, r: state.round } : null;
  changeTable({ order: true }, (table) => {
    table.turnPos = turnPos;
  });
}

function numberOr0(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** Under a custom system, the first value whose label or abbreviation speaks of speed. */
export function customSpeedKey(system: DeepReadonly<RulesSystem>): string | undefined {
  const row = (system.vals ?? []).find((v) => SPEED_WORDS.test(`${v.label ?? ''} ${v.abbr ?? ''}`));
  return row?.key;
}

export function getSpeed(token: ReadonlyToken): number {
  const system = activeCustomSystem();
  if (!system) return numberOr0((token.sheet as CharacterSheet | undefined)?.speed);
  const key = customSpeedKey(system);
  const vals = (token.sheet as CustomSheet | undefined)?.vals as Record<string, unknown> | undefined;
  return key && vals ? numberOr0(vals[key]) : 0;
}

/** Metres with a decimal comma, rounded to hundredths first so binary noise never shows. */
function writeMetres(metres: number): string {
  return String(Math.round(metres * 100) / 100).replace('.', ',');
}

/** Metres moved since the turn began: the long way in cells on the grid, straight off it. */
export function distanceMoved(from: { x: number; y: number }, to: { x: number; y: number }, grid: boolean): number {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (grid) return Math.round(Math.max(Math.abs(dx), Math.abs(dy)) * METRES_PER_CELL * 100) / 100;
  return Math.round(Math.hypot(dx, dy) * METRES_PER_CELL * 10) / 10;
}

/** The meter's words and whether the move went past the speed; null when there is nothing to show. */
export function meterReading(distance: number, speed: number): { text: string; over: boolean } | null {
  if (!(distance > 0)) return null;
  const over = speed > 0 && distance > speed + 0.000001;
  const text = speed > 0 ? `${writeMetres(distance)} / ${writeMetres(speed)} m` : `${writeMetres(distance)} m`;
  return { text, over };
}

function meterToken(): { token: ReadonlyToken; turnPos: TurnPosition } | null {
  if (state.showMove === false) return null;
  const token = getActiveCombatant();
  const turnPos = state.turnPos;
  if (!token || !turnPos || turnPos.id !== token.id) return null;
  if ((ui.playerView && token.hidden) || token.hp <= 0 || token.dead) return null;
  return { token, turnPos };
}

/** Board layer, in world pixels; the pill keeps its screen size. */
export function drawMovementMeter(ctx: CanvasRenderingContext2D): void {
  const shown = meterToken();
  if (!shown) return;
  const { token, turnPos } = shown;
  const reading = meterReading(distanceMoved(turnPos, token, state.grid), getSpeed(token));
  if (!reading) return;
  const k = 1 / ui.view.s;
  const sq = tokenSquare(token);
  ctx.save();
  ctx.translate(sq.x + sq.w / 2, sq.y);
  ctx.scale(k, k);
  ctx.font = 'bold 12px "Alegreya Sans"';
  const w = ctx.measureText(reading.text).width + PILL_PADDING;
  const top = -(PILL_GAP + PILL_HEIGHT);
  ctx.beginPath();
  ctx.roundRect(-w / 2, top, w, PILL_HEIGHT, PILL_HEIGHT / 2);
  ctx.fillStyle = reading.over ? OVER_FILL : FILL;
  ctx.fill();
  ctx.fillStyle = reading.over ? OVER_TEXT : TEXT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(reading.text, 0, top + PILL_HEIGHT / 2);
  ctx.restore();
}
