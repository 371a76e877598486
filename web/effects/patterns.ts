// Ground patterns laid inside an area (webs, brambles, cracked ice, honeycombs, pools) and the
// figures drawn over it (lightning arcs, shock rings, magic circles, beams).
import { CELL_SIZE as C } from '../core/state';
import { ADDITIVE_STYLES, effectOf, type ParticleStyle } from './catalogue';
import { effectAreaCells, effectCentre, effectGeometry, randomPointInEffect, seededPointInEffect, traceEffectShape } from './effectGeometry';
import type { EffectInstance } from './effectInstance';
import { drawGlow, rgba } from './particles';
import { seededRandom } from './seededRandom';
import { RUNES } from './styles';

const RUNE_LIST = [...RUNES];
/** Web rings and runes of a circle: a huge area still draws a bounded number. */
export const MAX_RINGS = 64;
/** Hexagons drawn per honeycomb, over the part of it on screen. */
export const MAX_HEXAGONS = 2500;

export interface WorldRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

const V = (k: number) => (2 * Math.random() - 1) * k;
const clamp01 = (v: number) => Math.max(0, Math.min(1, v));

export function drawGroundPattern(ctx: CanvasRenderingContext2D, inst: EffectInstance, I: number, now: number, visible: WorldRect): void {
  drawStillPattern(ctx, inst, I);
  drawMovingPattern(ctx, inst, I, now, visible);
}

/** Whether the area has a still pattern: a kept ground without one and without an outline holds no lines. */
export function hasStillPattern(inst: EffectInstance): boolean {
  const style = effectOf(inst.v.fx).p;
  return style === 'web' || style === 'thorn' || style === 'ice' || (style === 'blood' && inst.stay);
}

/** The part of the pattern that only changes with the area and its opacity: the same at every frame of a settled zone. */
export function drawStillPattern(ctx: CanvasRenderingContext2D, inst: EffectInstance, I: number): void {
  const a = inst.v;
  const [c0, c1, c2] = effectOf(a.fx).c;
  const rnd = seededRandom(inst.seed);
  const Z = effectCentre(a);
  const { len } = effectGeometry(a);
  const F = Math.max(len, C);
  ctx.globalCompositeOperation = 'source-over';
  switch (effectOf(a.fx).p) {
    case 'web': {
      ctx.strokeStyle = rgba(c0, 0.75 * I);
      ctx.lineWidth = 1.4;
      const angles: number[] = [];
      ctx.beginPath();
      for (let b = 0; b < 12; b++) {
        const t = (b / 12) * Math.PI * 2 + 0.3 * rnd();
        angles.push(t);
        ctx.moveTo(Z.x, Z.y);
        ctx.lineTo(Z.x + Math.cos(t) * 1.1 * F, Z.y + Math.sin(t) * 1.1 * F);
      }
      ctx.stroke();
      const step = Math.max(0.42 * C, (1.1 * F) / MAX_RINGS);
      for (let rho = 0.35 * C; rho < 1.1 * F; rho += step) {
        ctx.beginPath();
        angles.forEach((t, i) => {
          const d = rho * (0.9 + 0.2 * rnd());
          if (i) ctx.lineTo(Z.x + Math.cos(t) * d, Z.y + Math.sin(t) * d);
          else ctx.moveTo(Z.x + Math.cos(t) * d, Z.y + Math.sin(t) * d);
        });
        ctx.closePath();
        ctx.stroke();
      }
      ctx.fillStyle = rgba(c0, 0.25 * I);
      for (let i = 0; i < 8; i++) {
        const t = Math.PI * 2 * rnd();
        const d = F * rnd();
        const r = C * (0.15 + 0.2 * rnd());
        ctx.beginPath();
        ctx.arc(Z.x + Math.cos(t) * d, Z.y + Math.sin(t) * d, r, 0, Math.PI * 2);
        ctx.fill();
      }
      break;
    }
    case 'thorn': {
      const n = Math.max(6, Math.min(40, Math.floor(effectAreaCells(a) * 1.6)));
      ctx.lineCap = 'round';
      for (let i = 0; i < n; i++) {
        let p = seededPointInEffect(a, rnd);
        let t = Math.PI * 2 * rnd();
        ctx.strokeStyle = rgba(rnd() < 0.5 ? c1 : c2, 0.95 * I);
        ctx.lineWidth = 3 + 3 * rnd();
        // Each joint with the heading of the step that reached it: a thorn stands across the vine there.
        const joints = [{ ...p, t }];
        for (let s = 0; s < 5; s++) {
          t += (2 * rnd() - 1) * 0.9;
          p = { x: p.x + Math.cos(t) * 0.22 * C, y: p.y + Math.sin(t) * 0.22 * C };
          joints.push({ ...p, t });
        }
        ctx.beginPath();
        joints.forEach((j, k) => (k ? ctx.lineTo(j.x, j.y) : ctx.moveTo(j.x, j.y)));
        ctx.stroke();
        ctx.fillStyle = rgba('#d9c79a', 0.9 * I);
        for (const k of [1, 3, 5]) {
          const j = joints[k];
          const side = rnd() < 0.5 ? 1 : -1;
          const tx = Math.cos(j.t);
          const ty = Math.sin(j.t);
          const nx = side * -ty;
          const ny = side * tx;
          ctx.beginPath();
          ctx.moveTo(j.x + 2 * nx, j.y + 2 * ny);
          ctx.lineTo(j.x + 9 * nx + 3 * tx, j.y + 9 * ny + 3 * ty);
          ctx.lineTo(j.x + 5 * tx, j.y + 5 * ty);
          ctx.closePath();
          ctx.fill();
        }
      }
      break;
    }
    case 'ice': {
      const n = Math.max(4, Math.min(26, Math.floor(effectAreaCells(a))));
      ctx.strokeStyle = rgba(c0, 0.7 * I);
      ctx.lineWidth = 1.2;
      ctx.beginPath();
      for (let i = 0; i < n; i++) {
        let p = seededPointInEffect(a, rnd);
        let t = Math.PI * 2 * rnd();
        ctx.moveTo(p.x, p.y);
        for (let s = 0; s < 4; s++) {
          t += 2 * rnd() - 1;
          const dx = Math.cos(t) * C * (0.2 + 0.25 * rnd());
          const dy = Math.sin(t) * C * (0.2 + 0.25 * rnd());
          p = { x: p.x + dx, y: p.y + dy };
          ctx.lineTo(p.x, p.y);
        }
      }
      ctx.stroke();
      break;
    }
    case 'blood':
      if (!inst.stay) break;
      for (let i = 0; i < 6; i++) {
        const p = seededPointInEffect(a, rnd);
        const rx = C * (0.15 + 0.25 * rnd());
        const ry = C * (0.1 + 0.18 * rnd());
        const turn = 3 * rnd();
        ctx.fillStyle = rgba(i % 2 === 0 ? c2 : c1, 0.7 * I);
        ctx.beginPath();
        ctx.ellipse(p.x, p.y, rx, ry, turn, 0, Math.PI * 2);
        ctx.fill();
      }
      break;
  }
}

/** Styles whose pattern moves: a settled zone of another style draws nothing over its kept ground. */
export const MOVING_PATTERN_STYLES: ReadonlySet<ParticleStyle> = new Set<ParticleStyle>(['ice', 'hex']);

/** The part of the pattern that moves: the glint over ice and the beating honeycomb. */
export function drawMovingPattern(ctx: CanvasRenderingContext2D, inst: EffectInstance, I: number, now: number, visible: WorldRect): void {
  const a = inst.v;
  const Z = effectCentre(a);
  const F = Math.max(effectGeometry(a).len, C);
  const style = effectOf(a.fx).p;
  if (style === 'ice') {
    const phi = ((now / 2600) % 1.6) - 0.3;
    const g = ctx.createLinearGradient(Z.x - F, Z.y - F, Z.x + F, Z.y + F);
    g.addColorStop(clamp01(phi - 0.08), 'rgba(255,255,255,0)');
    g.addColorStop(clamp01(phi), `rgba(255,255,255,${clamp01(0.25 * I)})`);
    g.addColorStop(clamp01(phi + 0.08), 'rgba(255,255,255,0)');
    ctx.globalCompositeOperation = 'lighter';
    ctx.fillStyle = g;
    ctx.fillRect(Z.x - 1.1 * F, Z.y - 1.1 * F, 2.2 * F, 2.2 * F);
  } else if (style === 'hex') drawHoneycomb(ctx, Z.x, Z.y, F, rgba(effectOf(a.fx).c[1], (0.35 + 0.25 * Math.sin(now / 380)) * I), visible);
  ctx.globalCompositeOperation = 'source-over';
}

/** The honeycomb over the square Z ± (F + m), cut to the visible rectangle and to a bounded count. */
function drawHoneycomb(ctx: CanvasRenderingContext2D, zx: number, zy: number, F: number, color: string, visible: WorldRect): void {
  const m = 0.38 * C;
  const rowStep = (m * Math.sqrt(3)) / 2;
  const x0 = Math.max(zx - F - m, visible.x0 - 3 * m);
  const x1 = Math.min(zx + F + m, visible.x1 + 3 * m);
  const y0 = Math.max(zy - F - m, visible.y0 - m);
  const y1 = Math.min(zy + F + m, visible.y1 + m);
  if (x0 > x1 || y0 > y1) return;
  const firstRow = Math.ceil((y0 - (zy - F - m)) / rowStep);
  ctx.globalCompositeOperation = 'lighter';
  ctx.strokeStyle = color;
  ctx.lineWidth = 1.6;
  ctx.beginPath();
  let drawn = 0;
  for (let row = firstRow; ; row++) {
    const y = zy - F - m + row * rowStep;
    if (y > y1) break;
    const shift = row % 2 ? 1.5 * m : 0;
    const origin = zx - F - m + shift;
    const firstCol = Math.max(0, Math.ceil((x0 - origin) / (3 * m)));
    for (let x = origin + firstCol * 3 * m; x <= x1; x += 3 * m) {
      if (++drawn > MAX_HEXAGONS) break;
      for (let k = 0; k <= 6; k++) {
        const t = (k * Math.PI) / 3;
        if (k) ctx.lineTo(x + Math.cos(t) * m, y + Math.sin(t) * m);
        else ctx.moveTo(x + m, y);
      }
    }
    if (drawn > MAX_HEXAGONS) break;
  }
  ctx.stroke();
}

export function drawEffectOverlays(ctx: CanvasRenderingContext2D, inst: EffectInstance, I: number, g: number, now: number): void {
  const a = inst.v;
  const effect = effectOf(a.fx);
  const [c0, c1, c2] = effect.c;
  const style = effect.p;
  const { len, u } = effectGeometry(a);
  const round = a.sh === 'circle' || a.sh === 'burst';
  if (style === 'spark' && a.sh !== 'beam') {
    if (!inst.arcs || now - inst.arcT >= 70) {
      const n = a.sh === 'burst' ? 3 : Math.min(6, 2 + Math.floor(effectAreaCells(a) / 6));
      inst.arcs = [];
      for (let i = 0; i < n; i++) {
        const from = round ? randomPointInEffect(a, 0.3 * g) : { x: a.x, y: a.y };
        inst.arcs.push([from, randomPointInEffect(a, g)]);
      }
      inst.arcT = now;
    }
    ctx.globalCompositeOperation = 'lighter';
    for (const [p, q] of inst.arcs) drawLightning(ctx, p.x, p.y, q.x, q.y, a.fx, I * (0.6 + 0.4 * Math.random()));
  }
  if (style === 'wave' || (a.sh === 'burst' && style !== 'blood' && style !== 'arrow')) {
    const k = Math.max(g, 0.01);
    const wave = style === 'wave';
    const P = wave ? 260 : 420;
    const A = Math.max(0, now - inst.t0);
    const rings: [number, number, number][] = [];
    for (let j = 0; j < 4; j++) {
      const m = ((A + j * P) % (4 * P)) / (4 * P);
      if (!inst.stay && A > 900 && m < 0.3) continue;
      rings.push([m, Math.max(1, len * m * 1.05), (wave ? 7 : 4) * (1 - m) + 1]);
    }
    // The rings never overlap: those a device pixel or more inside a round area are the same
    // drawn unclipped, and spare building the clip.
    const t = ctx.getTransform();
    const pixel = 1 / Math.hypot(t.a, t.b);
    const inside = Math.max(1, len * k) - pixel;
    const stroke = ([m, rho, w]: [number, number, number]) => {
      ctx.strokeStyle = rgba(wave ? c0 : c1, (1 - m) * 0.7 * I);
      ctx.lineWidth = w;
      ctx.beginPath();
      ctx.arc(a.x, a.y, rho, 0, Math.PI * 2);
      ctx.stroke();
    };
    const fits = ([, rho, w]: [number, number, number]) => round && rho + w / 2 + pixel <= inside;
    ctx.globalCompositeOperation = wave ? 'source-over' : 'lighter';
    rings.filter(fits).forEach(stroke);
    const cut = rings.filter((ring) => !fits(ring));
    if (cut.length) {
      ctx.save();
      traceEffectShape(ctx, a, k);
      ctx.clip();
      cut.forEach(stroke);
      ctx.restore();
    }
  }
  if ((style === 'rune' || style === 'pillar' || style === 'mute') && round) {
    const rho = len * g * 0.92;
    ctx.globalCompositeOperation = style === 'mute' ? 'source-over' : 'lighter';
    ctx.strokeStyle = rgba(c1, 0.65 * I);
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.arc(a.x, a.y, rho, 0, Math.PI * 2);
    ctx.stroke();
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.arc(a.x, a.y, 0.88 * rho, 0, Math.PI * 2);
    ctx.stroke();
    if (style !== 'mute') {
      const n = Math.min(MAX_RINGS, Math.max(8, Math.floor((rho / C) * 7)));
      ctx.fillStyle = rgba(c0, 0.7 * I);
      ctx.font = `${Math.max(10, 0.24 * C)}px serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      const turn = now / 5000;
      for (let j = 0; j < n; j++) {
        const t = (j / n) * Math.PI * 2 + turn;
        ctx.save();
        ctx.translate(a.x + Math.cos(t) * 0.94 * rho, a.y + Math.sin(t) * 0.94 * rho);
        ctx.rotate(t + Math.PI / 2);
        ctx.fillText(RUNE_LIST[(j * 7 + inst.seed) % 21], 0, 0);
        ctx.restore();
      }
    }
  }
  if (a.sh === 'beam') {
    const L = len * g;
    const ex = a.x + u.x * L;
    const ey = a.y + u.y * L;
    const phi = 0.8 + 0.2 * Math.sin(now / 40);
    ctx.globalCompositeOperation = ADDITIVE_STYLES.has(style) ? 'lighter' : 'source-over';
    if (style === 'spark') drawLightning(ctx, a.x, a.y, ex, ey, a.fx, I);
    else {
      ctx.lineCap = 'round';
      for (const [w, col, al] of [[0.5 * C * phi, c2, 0.35], [0.26 * C * phi, c1, 0.75], [0.09 * C, c0, 1]] as const) {
        ctx.strokeStyle = rgba(col, al * I);
        ctx.lineWidth = w;
        ctx.beginPath();
        ctx.moveTo(a.x, a.y);
        ctx.lineTo(ex, ey);
        ctx.stroke();
      }
    }
    const group = ctx.globalAlpha;
    ctx.globalCompositeOperation = 'lighter';
    ctx.globalAlpha = group * Math.max(0, Math.min(1, I));
    const m = ctx.getTransform();
    drawGlow(ctx, m, c1, false, a.x, a.y, C / 2);
    drawGlow(ctx, m, c1, false, ex, ey, 0.7 * C);
    ctx.globalAlpha = group;
  }
  ctx.globalCompositeOperation = 'source-over';
}

/** 33 points of a jagged path between two points, new at every call. */
export function lightningPoints(x1: number, y1: number, x2: number, y2: number, amplitude: number): number[] {
  let pts = [x1, y1, x2, y2];
  const total = Math.hypot(x2 - x1, y2 - y1) || 1;
  let A = amplitude;
  for (let round = 0; round < 5; round++) {
    const next: number[] = [pts[0], pts[1]];
    for (let i = 0; i + 3 < pts.length; i += 2) {
      const ax = pts[i], ay = pts[i + 1], bx = pts[i + 2], by = pts[i + 3];
      const dx = bx - ax;
      const dy = by - ay;
      const l = Math.hypot(dx, dy) || 1;
      const off = V((A * l) / total);
      next.push((ax + bx) / 2 + (-dy / l) * off, (ay + by) / 2 + (dx / l) * off, bx, by);
    }
    pts = next;
    A *= 0.55;
  }
  return pts;
}

export function lightningPath(ctx: CanvasRenderingContext2D, x1: number, y1: number, x2: number, y2: number, amplitude: number): void {
  const pts = lightningPoints(x1, y1, x2, y2, amplitude);
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
}

export function drawLightning(ctx: CanvasRenderingContext2D, x1: number, y1: number, x2: number, y2: number, fx: string, alpha: number): void {
  const [c0, c1, c2] = effectOf(fx).c;
  lightningPath(ctx, x1, y1, x2, y2, 0.28 * Math.hypot(x2 - x1, y2 - y1));
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (const [col, al, w] of [[c2, 0.55, 9], [c1, 0.85, 4], [c0, 1, 1.6]] as const) {
    ctx.strokeStyle = rgba(col, al * alpha);
    ctx.lineWidth = w;
    ctx.stroke();
  }
}
