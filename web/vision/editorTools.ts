// The map editor's tools, in the order of their column, and the small pictures on their buttons.
import { escapeHtml, queryElement } from '../core/helpers';
import { ui, type EditorTool } from '../core/state';
import { drawDoor } from './doors';
import { LIGHT_KINDS } from '../common/lightKinds';
import { drawLightIcon } from './lights';
import type { LightKind } from './types';

export const EDITOR_TOOLS: readonly { key: EditorTool; label: string }[] = [
  { key: 'map', label: 'Cartes' },
  { key: 'select', label: 'Lumières' },
  { key: 'wall', label: 'Mur' },
  { key: 'door', label: 'Porte' },
  { key: 'erase', label: 'Effacer' },
  { key: 'torch', label: 'Torche' },
  { key: 'brazier', label: 'Brasero' },
  { key: 'candle', label: 'Bougie' },
  { key: 'magic', label: 'Feu follet' },
];

const ICON_SIZE = 72;
const ICON_GROUND = '#1d1814';
const ICON_INK = '#e7c77c';

export function isLightTool(tool: EditorTool): tool is LightKind & EditorTool {
  return Object.hasOwn(LIGHT_KINDS, tool);
}

function drawWallIcon(ctx: CanvasRenderingContext2D): void {
  ctx.fillStyle = '#4b4036';
  ctx.fillRect(10, 28, 52, 16);
  ctx.strokeStyle = 'rgba(20,14,10,.8)';
  ctx.lineWidth = 1.5;
  for (let row = 0; row < 2; row++) {
    const y = 28 + row * 8;
    for (let x = 10 - row * 6; x < 62; x += 13) {
      const left = Math.max(10, x);
      const right = Math.min(62, x + 13);
      if (right > left) ctx.strokeRect(left, y, right - left, 8);
    }
  }
}

function drawMapIcon(ctx: CanvasRenderingContext2D): void {
  ctx.strokeStyle = ICON_INK;
  ctx.lineWidth = 3;
  for (const [x, y, w, h, fill] of [
    [12, 14, 30, 26, 'rgba(214,176,102,.25)'],
    [28, 30, 32, 28, 'rgba(214,176,102,.5)'],
  ] as const) {
    ctx.fillStyle = fill;
    ctx.fillRect(x, y, w, h);
    ctx.strokeRect(x, y, w, h);
  }
}

function drawStrokes(ctx: CanvasRenderingContext2D, trace: () => void): void {
  ctx.strokeStyle = ICON_INK;
  ctx.lineWidth = 4;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  trace();
  ctx.stroke();
}

function drawCross(ctx: CanvasRenderingContext2D): void {
  drawStrokes(ctx, () => {
    ctx.moveTo(20, 20);
    ctx.lineTo(52, 52);
    ctx.moveTo(52, 20);
    ctx.lineTo(20, 52);
  });
}

/** A four-headed arrow: two crossing shafts with a head at each end. */
function drawMoveArrow(ctx: CanvasRenderingContext2D): void {
  drawStrokes(ctx, () => {
    ctx.moveTo(36, 14);
    ctx.lineTo(36, 58);
    ctx.moveTo(14, 36);
    ctx.lineTo(58, 36);
    for (const [x, y, dx, dy] of [
      [36, 14, 1, 1],
      [36, 58, 1, -1],
      [14, 36, 1, 1],
      [58, 36, -1, 1],
    ]) {
      const vertical = x === 36;
      ctx.moveTo(vertical ? x - 7 : x + 7 * dx, vertical ? y + 7 * dy : y - 7);
      ctx.lineTo(x, y);
      ctx.lineTo(vertical ? x + 7 : x + 7 * dx, vertical ? y + 7 * dy : y + 7);
    }
  });
}

function drawLightToolIcon(ctx: CanvasRenderingContext2D, kind: LightKind): void {
  const [r, g, b] = LIGHT_KINDS[kind].rgb;
  const glow = ctx.createRadialGradient(36, 36, 0, 36, 36, 36);
  glow.addColorStop(0, `rgba(${r},${g},${b},0.55)`);
  glow.addColorStop(1, `rgba(${r},${g},${b},0)`);
  ctx.fillStyle = glow;
  ctx.fillRect(0, 0, ICON_SIZE, ICON_SIZE);
  ctx.save();
  ctx.translate(36, 36);
  ctx.scale(1.5, 1.5);
  drawLightIcon(ctx, { id: 'icon', type: kind, x: 0, y: 0, r: 1 }, 0, 0);
  ctx.restore();
}

const iconCache = new Map<EditorTool, string>();

/** A data URL of the tool's 72 × 72 picture; drawn once per page. */
export function drawEditorToolIcon(key: EditorTool): string {
  const cached = iconCache.get(key);
  if (cached !== undefined) return cached;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = ICON_SIZE;
  const ctx = canvas.getContext('2d');
  if (!ctx) return '';
  ctx.fillStyle = ICON_GROUND;
  ctx.fillRect(0, 0, ICON_SIZE, ICON_SIZE);
  if (isLightTool(key)) drawLightToolIcon(ctx, key);
  else if (key === 'door') drawDoor(ctx, { id: 'icon', x1: 14, y1: 36, x2: 58, y2: 36, open: false }, false);
  else if (key === 'map') drawMapIcon(ctx);
  else if (key === 'wall') drawWallIcon(ctx);
  else if (key === 'erase') drawCross(ctx);
  else drawMoveArrow(ctx);
  const url = canvas.toDataURL();
  iconCache.set(key, url);
  return url;
}

/** One button per tool in the editor's column, its picture above its label. */
export function renderEditorTools(): void {
  const column = queryElement('#ltools');
  if (!column) return;
  column.innerHTML = EDITOR_TOOLS.map(
    ({ key, label }) =>
      `<button type="button" class="ltool" data-tool="${key}" aria-pressed="${key === ui.editorTool}">` +
      `<img src="${escapeHtml(drawEditorToolIcon(key))}" alt="" width="28" height="28"><span>${escapeHtml(label)}</span></button>`,
  ).join('');
}
