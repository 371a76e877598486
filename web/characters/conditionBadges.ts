// The condition badges around a token on the board: at most six, centred on its upper-right diagonal.
import type { ReadonlyToken } from '../core/helpers';
import { tokenConditions } from './conditions';
import { drawSprite, SpriteStore } from '../board/sprites';

const MAX_BADGES = 6;
const MIN_BADGE_RADIUS = 8;
const BADGE_SPACING = 0.62;
const INK = '#1a120a';

/** Parsed once per icon for the page's life: the board draws them every frame. */
const iconPaths = new Map<string, Path2D>();

function iconPath(key: string, data: string): Path2D {
  let path = iconPaths.get(key);
  if (!path) {
    path = new Path2D(data);
    iconPaths.set(key, path);
  }
  return path;
}

/** Where each badge sits and how large it is. */
export function badgeLayout(count: number, cx: number, cy: number, r: number): { x: number; y: number; b: number }[] {
  const shown = Math.min(count, MAX_BADGES);
  const b = Math.max(MIN_BADGE_RADIUS, 0.3 * r);
  const out = [];
  for (let i = 0; i < shown; i++) {
    const angle = -Math.PI / 4 + (i - (shown - 1) / 2) * BADGE_SPACING;
    out.push({ x: cx + Math.cos(angle) * (r + 2), y: cy + Math.sin(angle) * (r + 2), b });
  }
  return out;
}

/** Badges kept as a bitmap per token: a dozen paths each cost a crowded board more than a frame. */
const badgeSprites = new SpriteStore<number>();

export function conditionBadgesExtent(token: ReadonlyToken, r: number): { key: string; reach: number } | null {
  const conds = tokenConditions(token);
  if (!conds.length) return null;
  return { key: `${r}|${conds.map((c) => c.key).join(',')}`, reach: r + 2 + Math.max(MIN_BADGE_RADIUS, 0.3 * r) + 4 };
}

export function drawConditionBadges(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, r: number): void {
  const extent = conditionBadgesExtent(token, r);
  if (!extent) return;
  drawSprite(ctx, badgeSprites.get(token.id, performance.now()), extent.key, null, cx, cy, extent.reach, 0, (target) =>
    paintBadges(target, tokenConditions(token), cx, cy, r),
  );
}

function paintBadges(ctx: CanvasRenderingContext2D, conds: ReturnType<typeof tokenConditions>, cx: number, cy: number, r: number): void {
  const spots = badgeLayout(conds.length, cx, cy, r);
  ctx.save();
  spots.forEach(({ x, y, b }, i) => {
    const c = conds[i];
    ctx.fillStyle = 'rgba(0,0,0,.55)';
    ctx.beginPath();
    ctx.arc(x + 1, y + 1.5, b, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = c.color;
    ctx.strokeStyle = INK;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    ctx.arc(x, y, b, 0, Math.PI * 2);
    ctx.fill();
    ctx.stroke();
    const k = (1.25 * b) / 24;
    ctx.save();
    ctx.translate(x - 12 * k, y - 12 * k);
    ctx.scale(k, k);
    ctx.lineWidth = 2.6;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.stroke(iconPath(c.key, c.icon));
    ctx.restore();
  });
  ctx.restore();
}
