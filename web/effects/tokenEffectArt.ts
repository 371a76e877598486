// How each token effect paints itself around the disc, in world px around the centre (cx, cy)
// of a disc of radius R, at the time t (held at 0 under reduced motion). The context already holds
// the token's drawing opacity, so all of it fades with the token.
import { rgba } from './particles';
import type { ReadonlyToken } from '../core/helpers';
import { RUNES } from './styles';
import { copyCentred, isPlainScale, sizedSprite } from './sizedSprites';
import { auraColor, auraRadius } from './tokenAura';
import { framePainting } from './framePaintings';

/** One painting of an effect; m is the context's transform as the painting starts. */
export type TokenPainter = (ctx: CanvasRenderingContext2D, m: DOMMatrix, token: ReadonlyToken, cx: number, cy: number, R: number, t: number) => void;

const TAU = Math.PI * 2;
const CONCENTRATION_RUNES = [...RUNES].slice(0, 12);
type GlowStops = readonly (readonly [number, string])[];

function fillRadialGlow(c: CanvasRenderingContext2D, x: number, y: number, r0: number, r1: number, stops: GlowStops): void {
  const g = c.createRadialGradient(x, y, r0, x, y, r1);
  for (const [at, color] of stops) g.addColorStop(at, color);
  c.fillStyle = g;
  c.beginPath();
  c.arc(x, y, r1, 0, TAU);
  c.fill();
}

/** Glows wider than this on screen (a far-reaching aura) are filled each frame rather than kept. */
const MAX_SIZED_GLOW_PX = 1024;

/**
 * A disc of radial gradient between r0 and r1 under the opacity `alpha` (a pulse scales every
 * stop alike), copied from a sprite of its device size where the transform m allows.
 */
function radialGlow(ctx: CanvasRenderingContext2D, m: DOMMatrix, x: number, y: number, r0: number, r1: number, stops: GlowStops, composite: GlobalCompositeOperation = 'source-over', alpha = 1): void {
  const group = ctx.globalAlpha;
  ctx.globalAlpha = group * alpha;
  ctx.globalCompositeOperation = composite;
  if (isPlainScale(m) && 2 * r1 * m.a <= MAX_SIZED_GLOW_PX) {
    const d0 = r0 * m.a;
    const d1 = r1 * m.a;
    const D = Math.ceil(2 * d1);
    const key = `radial|${stops.join(';')}|${d0}|${d1}`;
    copyCentred(ctx, m, sizedSprite(key, D, D, (c) => fillRadialGlow(c, D / 2, D / 2, d0, d1, stops)), x, y);
  } else fillRadialGlow(ctx, x, y, r0, r1, stops);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = group;
}

/** A still glow between r0·R and r1·R, added to what lies below. */
function addedGlow(r0: number, r1: number, stops: GlowStops): TokenPainter {
  return (ctx, m, _token, cx, cy, R) => radialGlow(ctx, m, cx, cy, r0 * R, r1 * R, stops, 'lighter');
}

export const paintFireGlow = addedGlow(0.6, 1.55, [[0, 'rgba(255,120,30,.32)'], [1, 'rgba(255,60,0,0)']]);
export const paintFrostGlow = addedGlow(0.8, 1.6, [[0, 'rgba(150,215,255,.35)'], [1, 'rgba(120,190,255,0)']]);
export const paintShieldGlow = addedGlow(1, 1.5, [[0, 'rgba(110,170,255,.25)'], [1, 'rgba(110,170,255,0)']]);
export const paintConcentrationGlow = addedGlow(0.9, 1.45, [[0, 'rgba(181,140,255,.3)'], [1, 'rgba(181,140,255,0)']]);

/** A dark, slowly breathing shadow under the disc, and a violet rim. */
export const paintShadow: TokenPainter = (ctx, m, _token, cx, cy, R, t) => {
  const c = 0.85 + 0.15 * Math.sin(0.0022 * t);
  radialGlow(ctx, m, cx, cy, 0.6 * R, 1.9 * R, [[0, 'rgba(8,2,14,0.5)'], [0.5, 'rgba(30,10,52,0.28)'], [1, 'rgba(20,6,34,0)']], 'source-over', c);
  ctx.globalCompositeOperation = 'lighter';
  ctx.beginPath();
  ctx.arc(cx, cy, 1.02 * R, 0, TAU);
  ctx.strokeStyle = `rgba(150,100,255,${0.35 * c})`;
  ctx.lineWidth = 0.18 * R;
  ctx.stroke();
  ctx.strokeStyle = `rgba(190,150,255,${0.45 * c})`;
  ctx.lineWidth = 1.5;
  ctx.stroke();
  ctx.globalCompositeOperation = 'source-over';
};

/** A red glow throbbing unevenly. */
export const paintRageGlow: TokenPainter = (ctx, m, _token, cx, cy, R, t) => {
  const c = 0.75 + 0.25 * Math.sin(0.009 * t) * Math.sin(0.0031 * t);
  radialGlow(ctx, m, cx, cy, 0.7 * R, 1.75 * R, [[0, 'rgba(255,50,20,0.55)'], [0.5, 'rgba(180,10,0,0.3)'], [1, 'rgba(120,0,0,0)']], 'lighter', c);
};

/** Frame paintings wider than this on screen (a far-reaching aura) are drawn on the board itself. */
const MAX_FRAME_PAINTING_PX = 1024;

/**
 * Draws `paint` (world px about (0, 0), blending as `composite`) centred on (x, y): painted once per
 * frame and look named by `key` at its device size where the transform m allows, then copied
 * under the same blending. Paint over a blank canvas and copied over the board, or added there and
 * added to the board, each lands as it would have landed drawn on the board.
 */
function sharedPainting(ctx: CanvasRenderingContext2D, m: DOMMatrix, key: string, t: number, reach: number, composite: 'source-over' | 'lighter', x: number, y: number, paint: (c: CanvasRenderingContext2D) => void): void {
  const k = m.a;
  // A pixel more each side for the edges' smoothing.
  const D = Math.ceil(2 * (reach * k + 1));
  ctx.globalCompositeOperation = composite;
  if (isPlainScale(m) && D <= MAX_FRAME_PAINTING_PX) {
    const canvas = framePainting(`${key}|${k}`, t, D, D, (c) => {
      c.setTransform(k, 0, 0, k, D / 2, D / 2);
      c.globalCompositeOperation = composite;
      paint(c);
    });
    copyCentred(ctx, m, canvas, x, y);
  } else {
    ctx.translate(x, y);
    paint(ctx);
    ctx.setTransform(m);
  }
  ctx.globalCompositeOperation = 'source-over';
}

/** The aura's ring pulsing outwards from the disc of radius R to L, about (0, 0), at b of its pulse. */
function strokeAuraPulse(c: CanvasRenderingContext2D, k: string, R: number, L: number, b: number): void {
  c.strokeStyle = rgba(k, 0.4 * (1 - b));
  c.lineWidth = 2 + 4 * (1 - b);
  c.beginPath();
  c.arc(0, 0, R + (L - R) * (1 - (1 - b) ** 2), 0, TAU);
  c.stroke();
}

/** The aura's rim at L about (0, 0) and its dashes turned by `turn`, under the breathing m; added light. */
function strokeAuraRim(c: CanvasRenderingContext2D, k: string, L: number, m: number, turn: number): void {
  c.beginPath();
  c.arc(0, 0, Math.max(0, L - 3), 0, TAU);
  c.strokeStyle = rgba(k, 0.18 * m);
  c.lineWidth = 7;
  c.stroke();
  c.strokeStyle = rgba(k, 0.7 * m);
  c.lineWidth = 1.5;
  c.stroke();
  const n = Math.max(16, Math.round(L / 7));
  c.strokeStyle = rgba(k, 0.55 * m);
  c.lineWidth = 2;
  c.lineCap = 'round';
  c.beginPath();
  for (let i = 0; i < n; i++) {
    if (i % 4 === 3) continue;
    const a0 = turn + (i / n) * TAU;
    c.moveTo(Math.cos(a0) * Math.max(0, L - 10), Math.sin(a0) * Math.max(0, L - 10));
    c.arc(0, 0, Math.max(0, L - 10), a0, a0 + (0.45 * TAU) / n);
  }
  c.stroke();
}

/** The aura's glow out to its reach, a ring pulsing outwards and a turning dashed rim. */
export const paintAura: TokenPainter = (ctx, mt, token, cx, cy, R, t) => {
  const L = auraRadius(token);
  const k = auraColor(token);
  const m = 0.88 + 0.12 * Math.sin(0.0018 * t);
  const glow: GlowStops = [[0, rgba(k, 0.34)], [0.35, rgba(k, 0.16)], [0.85, rgba(k, 0.09)], [1, rgba(k, 0)]];
  const b = (t % 3200) / 3200;
  // The pulse reaches L with its widest stroke; the rim L − 3 + 3.5.
  const reach = L + 4;
  // The glow and the pulse both paint over, one after the other: painted together once per frame,
  // they land as they would one by one, and each token copies one painting instead of two.
  sharedPainting(ctx, mt, `aura-glow|${k}|${R}|${L}`, t, reach, 'source-over', cx, cy, (c) => {
    radialGlow(c, c.getTransform(), 0, 0, 0.9 * R, L, glow, 'source-over', m);
    strokeAuraPulse(c, k, R, L, b);
  });
  sharedPainting(ctx, mt, `aura-rim|${k}|${L}`, t, reach, 'lighter', cx, cy, (c) => strokeAuraRim(c, k, L, m, 0.00012 * t));
};

/** The sixteen rays of the blessing about (0, 0), breathing in and out at the time t; added light. */
function fillBlessingRays(c: CanvasRenderingContext2D, R: number, t: number): void {
  const turn = 0.00025 * t;
  for (let i = 0; i < 16; i++) {
    const even = i % 2 === 0;
    const ang = turn + (i / 16) * TAU;
    const d = R * (1.45 + 0.45 * Math.sin(0.0021 * t + 2.4 * i) + (even ? 0.25 : 0));
    const h = (even ? 0.18 : 0.12) * R;
    const ux = Math.cos(ang);
    const uy = Math.sin(ang);
    const bx = ux * 0.9 * R;
    const by = uy * 0.9 * R;
    const g = c.createLinearGradient(bx, by, ux * d, uy * d);
    g.addColorStop(0, 'rgba(255,236,180,.42)');
    g.addColorStop(1, 'rgba(255,220,140,0)');
    c.fillStyle = g;
    c.beginPath();
    c.moveTo(bx - uy * h, by + ux * h);
    c.lineTo(ux * d, uy * d);
    c.lineTo(bx + uy * h, by - ux * h);
    c.closePath();
    c.fill();
  }
}

/** The longest ray, in R: beyond the glow's 2 R. */
const BLESSING_REACH = 1.45 + 0.45 + 0.25;
/** The blessing's warm glow between 0.8 R and 2 R. */
const BLESSING_GLOW: GlowStops = [[0, 'rgba(255,226,150,.38)'], [1, 'rgba(255,210,120,0)']];

/** A warm glow and sixteen rays of light breathing in and out. */
export const paintBlessing: TokenPainter = (ctx, m, _token, cx, cy, R, t) => {
  // Added light adds up in any grouping: the glow and the rays are painted together and copied as one.
  sharedPainting(ctx, m, `blessing|${R}`, t, BLESSING_REACH * R, 'lighter', cx, cy, (c) => {
    radialGlow(c, c.getTransform(), 0, 0, 0.8 * R, 2 * R, BLESSING_GLOW, 'lighter');
    c.globalCompositeOperation = 'lighter';
    fillBlessingRays(c, R, t);
  });
};

/** The frosted veil over the disc of radius R about (x, y). */
function fillFrostVeil(c: CanvasRenderingContext2D, x: number, y: number, R: number): void {
  c.save();
  c.beginPath();
  c.arc(x, y, R, 0, TAU);
  c.clip();
  const veil = c.createRadialGradient(x, y, 0.35 * R, x, y, R);
  veil.addColorStop(0, 'rgba(200,235,255,.05)');
  veil.addColorStop(1, 'rgba(200,240,255,.55)');
  c.fillStyle = veil;
  c.fillRect(x - R, y - R, 2 * R, 2 * R);
  c.restore();
}

/** The frost crystals on the rim of the disc of radius R about (x, y). */
function strokeFrostCrystals(c: CanvasRenderingContext2D, x: number, y: number, R: number): void {
  c.strokeStyle = 'rgba(225,245,255,.75)';
  c.lineWidth = 1.4;
  c.lineCap = 'round';
  c.beginPath();
  for (let j = 0; j < 9; j++) {
    const a = (j / 9) * TAU + 0.4;
    const fx = x + Math.cos(a) * 0.97 * R;
    const fy = y + Math.sin(a) * 0.97 * R;
    const m = R * (0.1 + 0.05 * ((7 * j) % 3));
    for (let b = 0; b < 3; b++) {
      const d = (b * Math.PI) / 3;
      const ux = Math.cos(d);
      const uy = Math.sin(d);
      c.moveTo(fx - ux * m, fy - uy * m);
      c.lineTo(fx + ux * m, fy + uy * m);
      for (const side of [1, -1]) {
        c.moveTo(fx + ux * 0.55 * m, fy + uy * 0.55 * m);
        c.lineTo(fx + ux * 0.8 * m - uy * side * 0.22 * m, fy + uy * 0.8 * m + ux * side * 0.22 * m);
      }
    }
  }
  c.stroke();
}

/** The band of light crossing the disc at s (from −1 to 2 over a pass); it lies on the disc for s within ±0.15 of [0, 1]. */
function fillFrostGlint(c: CanvasRenderingContext2D, x: number, y: number, R: number, s: number): void {
  c.save();
  c.beginPath();
  c.arc(x, y, R, 0, TAU);
  c.clip();
  const clamp = (v: number) => Math.max(0, Math.min(1, v));
  const glint = c.createLinearGradient(x - R, y - R, x + R, y + R);
  glint.addColorStop(clamp(s - 0.15), 'rgba(255,255,255,0)');
  glint.addColorStop(clamp(s), 'rgba(255,255,255,.35)');
  glint.addColorStop(clamp(s + 0.15), 'rgba(255,255,255,0)');
  c.fillStyle = glint;
  c.fillRect(x - R, y - R, 2 * R, 2 * R);
  c.restore();
}

/** Crystals reach this far beyond the disc's radius, their round caps included, in R and px. */
const FROST_REACH = 1.15;
const FROST_REACH_PX = 2;
/** Frost wider than this on screen is drawn each frame rather than kept. */
const MAX_SIZED_FROST_PX = 1024;

/**
 * A frosted veil over the disc with a glint passing, and frost crystals on its rim. The veil and
 * the crystals stay the same: they are copied from sprites of their device size where the
 * transform allows, and the glint, clear while it is off the disc, is filled only while on it.
 */
export const paintFrost: TokenPainter = (ctx, mt, _token, cx, cy, R, t) => {
  const s = ((t % 4200) / 4200) * 3 - 1;
  const glinting = s > -0.15 && s < 1.15;
  const k = mt.a;
  const D = Math.ceil(2 * (FROST_REACH * R + FROST_REACH_PX) * k);
  if (!isPlainScale(mt) || D > MAX_SIZED_FROST_PX) {
    fillFrostVeil(ctx, cx, cy, R);
    if (glinting) fillFrostGlint(ctx, cx, cy, R, s);
    strokeFrostCrystals(ctx, cx, cy, R);
    return;
  }
  const sprite = (part: string, paint: typeof fillFrostVeil) =>
    sizedSprite(
      `frost|${part}|${R}|${k}`,
      D,
      D,
      (c) => {
        c.setTransform(k, 0, 0, k, D / 2, D / 2);
        paint(c, 0, 0, R);
      },
      // The veil clips.
      true,
    );
  copyCentred(ctx, mt, sprite('veil', fillFrostVeil), cx, cy);
  if (glinting) fillFrostGlint(ctx, cx, cy, R, s);
  copyCentred(ctx, mt, sprite('crystals', strokeFrostCrystals), cx, cy);
};

/** The shield's veil of radius B = R + 7 around (x, y), under the opacity o. */
function fillShieldVeil(c: CanvasRenderingContext2D, x: number, y: number, R: number, o: number): void {
  const B = R + 7;
  const g = c.createRadialGradient(x, y, 0.5 * R, x, y, B);
  g.addColorStop(0, 'rgba(120,180,255,0)');
  g.addColorStop(0.75, `rgba(120,180,255,${0.1 * o})`);
  g.addColorStop(1, `rgba(170,215,255,${0.5 * o})`);
  c.fillStyle = g;
  c.beginPath();
  c.arc(x, y, B, 0, TAU);
  c.fill();
}

/** The shield's honeycomb inside its veil and its rim, added under the opacity o. */
function strokeShieldMesh(c: CanvasRenderingContext2D, x: number, y: number, R: number, o: number): void {
  const B = R + 7;
  c.save();
  c.beginPath();
  c.arc(x, y, B, 0, TAU);
  c.clip();
  c.globalCompositeOperation = 'lighter';
  const m = 0.26 * R;
  const rowStep = (m * Math.sqrt(3)) / 2;
  c.strokeStyle = `rgba(150,200,255,${0.18 * o})`;
  c.lineWidth = 1;
  c.beginPath();
  for (let row = 0, hy = y - B; hy <= y + B + m; row++, hy = y - B + row * rowStep) {
    for (let hx = x - B + (row % 2 ? 0.39 * R : 0); hx <= x + B + m; hx += 0.78 * R) {
      for (let k = 0; k <= 6; k++) {
        const a = (k * Math.PI) / 3;
        if (k) c.lineTo(hx + Math.cos(a) * m, hy + Math.sin(a) * m);
        else c.moveTo(hx + m, hy);
      }
    }
  }
  c.stroke();
  c.restore();
  c.globalCompositeOperation = 'lighter';
  c.strokeStyle = `rgba(190,225,255,${0.75 * o})`;
  c.lineWidth = 1.6;
  c.beginPath();
  c.arc(x, y, B, 0, TAU);
  c.stroke();
}

/** Shields wider than this on screen are drawn each frame rather than kept. */
const MAX_SIZED_SHIELD_PX = 1024;

/** A pulsing veil with a honeycomb, and two glints running round its rim. */
export const paintShield: TokenPainter = (ctx, mt, _token, cx, cy, R, t) => {
  const o = 0.75 + 0.25 * Math.sin(0.0025 * t);
  const B = R + 7;
  const k = mt.a;
  const D = Math.ceil(2 * (B + 2) * k);
  if (isPlainScale(mt) && D <= MAX_SIZED_SHIELD_PX) {
    // Every stop and stroke scales alike with the pulse: the veil and the mesh are kept at full
    // opacity and copied under it.
    const sprite = (part: string, paint: typeof fillShieldVeil) =>
      sizedSprite(
        `shield|${part}|${R}|${k}`,
        D,
        D,
        (c) => {
          c.setTransform(k, 0, 0, k, D / 2, D / 2);
          paint(c, 0, 0, R, 1);
        },
        // The mesh clips.
        true,
      );
    const group = ctx.globalAlpha;
    ctx.globalAlpha = group * o;
    copyCentred(ctx, mt, sprite('veil', fillShieldVeil), cx, cy);
    ctx.globalCompositeOperation = 'lighter';
    copyCentred(ctx, mt, sprite('mesh', strokeShieldMesh), cx, cy);
    ctx.globalAlpha = group;
  } else {
    fillShieldVeil(ctx, cx, cy, R, o);
    strokeShieldMesh(ctx, cx, cy, R, o);
  }
  ctx.globalCompositeOperation = 'lighter';
  const a = 0.0012 * t;
  ctx.lineCap = 'round';
  ctx.strokeStyle = 'rgba(255,255,255,.75)';
  ctx.lineWidth = 3;
  ctx.beginPath();
  ctx.arc(cx, cy, B - 1.5, a, a + 0.7);
  ctx.stroke();
  ctx.strokeStyle = 'rgba(255,255,255,.35)';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.arc(cx, cy, B - 1.5, a + 3.14, a + 3.5);
  ctx.stroke();
  ctx.globalCompositeOperation = 'source-over';
};

/** A ring of beads and a ring of runes turning the opposite ways. */
export const paintConcentration: TokenPainter = (ctx, _m, _token, cx, cy, R, t) => {
  ctx.globalCompositeOperation = 'lighter';
  ctx.fillStyle = 'rgba(205,175,255,.9)';
  for (let i = 0; i < 14; i++) {
    const a = -0.0009 * t + (i / 14) * TAU;
    ctx.beginPath();
    ctx.arc(cx + Math.cos(a) * (R + 6), cy + Math.sin(a) * (R + 6), i % 2 ? 1.2 : 2, 0, TAU);
    ctx.fill();
  }
  ctx.fillStyle = 'rgba(181,140,255,.75)';
  ctx.font = `${Math.max(8, 0.24 * R)}px serif`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  CONCENTRATION_RUNES.forEach((ch, i) => {
    const a = 0.0005 * t + (i / 12) * TAU;
    ctx.save();
    ctx.translate(cx + Math.cos(a) * (R + 14), cy + Math.sin(a) * (R + 14));
    ctx.rotate(a + Math.PI / 2);
    ctx.fillText(ch, 0, 0);
    ctx.restore();
  });
  ctx.strokeStyle = 'rgba(181,140,255,.35)';
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.arc(cx, cy, R + 6, 0, TAU);
  ctx.stroke();
  ctx.globalCompositeOperation = 'source-over';
};

