// What one emission of each particle style throws: the look of each of the 24 effects.
import { CELL_SIZE as C } from '../core/state';
import { effectOf, type EffectArea } from './catalogue';
import { effectGeometry, type Vec } from './effectGeometry';
import { newParticle, type Particle } from './particles';

/** Elder futhark, in alphabet order. */
export const RUNES = 'ᚠᚢᚦᚨᚱᚲᚷᚹᚺᛁᛃᛇᛉᛊᛏᛒᛖᛗᛚᛞᛟ';
const RUNE_LIST = [...RUNES];

const R = Math.random;
const V = (k: number) => (2 * Math.random() - 1) * k;
const either = (a: string, b: string, first = 0.5) => (Math.random() < first ? a : b);

export interface Emitter {
  v: EffectArea;
  stay: boolean;
  ps: Particle[];
}

/** Appends the particles of one emission of the instance's style at the point. */
export function emitEffectParticle(inst: Emitter, at: Vec): void {
  const a = inst.v;
  const [c0, c1, c2] = effectOf(a.fx).c;
  let d: Vec;
  if (a.sh === 'cone' || a.sh === 'line' || a.sh === 'beam') d = effectGeometry(a).u;
  else {
    const dx = at.x - a.x;
    const dy = at.y - a.y;
    const n = Math.hypot(dx, dy);
    d = n > 0 ? { x: dx / n, y: dy / n } : { x: 0, y: 0 };
  }
  const add = (fields: Partial<Particle>) => {
    const p = newParticle(at.x, at.y);
    p.col = c1;
    Object.assign(p, fields);
    inst.ps.push(p);
  };
  const cells = (fields: Partial<Particle> & { sz: number }) => add({ ...fields, sz: fields.sz * C });
  const chance = (p: number) => Math.random() < p;
  switch (effectOf(a.fx).p) {
    case 'flame': {
      const s = a.sh === 'circle' || a.sh === 'burst' ? 40 : 110;
      const col = chance(0.3) ? c0 : chance(0.7) ? c1 : c2;
      cells({ vx: d.x * s + V(25), vy: d.y * s - 45 - 60 * R(), life: 380 + 420 * R(), sz: 0.22 + 0.32 * R(), grow: -0.55, col });
      if (chance(0.35)) cells({ vx: V(30), vy: -90 - 60 * R(), life: 600 + 500 * R(), sz: 0.07, col: c0 });
      if (chance(0.08)) cells({ k: 'puff', add: 0, vx: V(10), vy: -30, life: 1100, sz: 0.5, grow: 0.8, col: '#2a1a12', a: 0.3 });
      break;
    }
    case 'frost':
      cells({ vx: 50 * d.x + V(30), vy: 50 * d.y + V(30), life: 600 + 500 * R(), sz: 0.08 + 0.08 * R(), col: c0 });
      if (chance(0.45)) cells({ k: 'shard', vx: 70 * d.x + V(30), vy: 70 * d.y + V(30), life: 500 + 400 * R(), sz: 0.12 + 0.14 * R(), vr: V(5), col: either(c0, c1) });
      if (chance(0.3)) cells({ k: 'puff', life: 800, sz: 0.8, grow: 0.4, col: c2, a: 0.35 });
      break;
    case 'spark':
      cells({ vx: V(80), vy: V(80), life: 180 + 260 * R(), sz: 0.05 + 0.06 * R(), col: c0 });
      if (chance(0.25)) cells({ life: 260, sz: 0.7, col: c2, a: 0.6 });
      break;
    case 'bubble':
      cells({ k: 'bubble', vx: V(8), vy: -20 - 30 * R(), life: 700 + 600 * R(), sz: 0.06 + 0.1 * R(), col: c0 });
      if (chance(0.4)) cells({ k: 'puff', life: 900, sz: 0.6, grow: 0.3, col: c1, a: 0.35 });
      break;
    case 'gas':
      cells({ k: 'puff', add: 0, vx: V(12) + 14 * d.x, vy: V(12) + 14 * d.y - 6, life: 1500 + 900 * R(), sz: 0.35 + 0.35 * R(), grow: 0.4, col: either(c1, c2), a: 0.26 });
      if (chance(0.25)) cells({ k: 'bubble', vx: V(6), vy: -14, life: 900, sz: 0.06, col: c0 });
      break;
    case 'wisp':
      cells({ k: 'puff', add: 0, vx: V(14), vy: -12 - 20 * R(), life: 1300 + 700 * R(), sz: 0.35 + 0.3 * R(), grow: 0.4, col: either(c2, '#3b1650', 0.6), a: 0.4 });
      if (chance(0.55)) cells({ vx: V(26), vy: -30 - 30 * R(), life: 700 + 500 * R(), sz: 0.06 + 0.07 * R(), col: c1, swirl: true });
      break;
    case 'ray':
      cells({ k: 'shaft', life: 420 + 380 * R(), sz: 0.14 + 0.18 * R(), col: c1, a: 0.85 });
      cells({ vx: V(14), vy: -30 - 30 * R(), life: 700, sz: 0.07, col: c0 });
      break;
    case 'wave':
      cells({ k: 'puff', add: 0, vx: 90 * d.x + V(30), vy: 90 * d.y + V(30), life: 600 + 400 * R(), sz: 0.35 + 0.3 * R(), grow: 1, col: c1, a: 0.32 });
      break;
    case 'shard':
      cells({ k: 'shard', vx: 90 * d.x + V(40), vy: 90 * d.y + V(40), life: 450 + 350 * R(), sz: 0.14 + 0.16 * R(), vr: V(8), col: either(c0, c1) });
      if (chance(0.3)) cells({ life: 500, sz: 0.6, col: c2, a: 0.5 });
      break;
    case 'ripple':
      if (chance(0.45)) cells({ k: 'ring', life: 700 + 400 * R(), sz: 0.08, grow: 4, col: c1, a: 0.75 });
      if (chance(0.5)) cells({ vx: V(20), vy: V(20), life: 600, sz: 0.07, col: c0 });
      break;
    case 'mote':
      cells({ vx: V(10), vy: -28 - 36 * R(), life: 900 + 700 * R(), sz: 0.05 + 0.07 * R(), col: either(c0, c1), tw: true });
      if (chance(0.18)) cells({ k: 'glyph', ch: '+', vy: -24, life: 1000, sz: 0.32, col: c1 });
      break;
    case 'rune':
      cells({ vx: V(8), vy: -26 - 30 * R(), life: 1000 + 700 * R(), sz: 0.05 + 0.06 * R(), col: c0, tw: true });
      if (chance(0.1)) cells({ k: 'glyph', ch: RUNE_LIST[Math.floor(R() * RUNE_LIST.length)], vy: -10, life: 1300, sz: 0.38, col: c1 });
      break;
    case 'hex':
      cells({ vx: V(6), vy: -16 - 16 * R(), life: 900 + 500 * R(), sz: 0.05 + 0.05 * R(), col: c0, tw: true });
      break;
    case 'pillar':
      if (chance(0.5)) cells({ k: 'shaft', life: 900 + 700 * R(), sz: 0.14 + 0.16 * R(), col: c1, a: 0.32 });
      cells({ vx: V(6), vy: -24 - 20 * R(), life: 1200, sz: 0.06, col: c0, tw: true });
      break;
    case 'fog':
      cells({ k: 'puff', add: 0, vx: V(10), vy: V(6), life: 2200 + 1600 * R(), sz: 0.45 + 0.5 * R(), grow: 0.45, col: either(c0, c1, 0.4), a: 0.2 });
      break;
    case 'dark':
      cells({ k: 'puff', add: 0, vx: V(10), vy: V(10), life: 1800 + 1200 * R(), sz: 0.45 + 0.4 * R(), grow: 0.3, col: either('#000000', c0, 0.7), a: 0.6 });
      break;
    case 'web':
      if (chance(0.3)) cells({ k: 'puff', add: 0, life: 1400, sz: 0.4, grow: 0.3, col: c2, a: 0.18 });
      break;
    case 'thorn':
      if (chance(0.4)) cells({ k: 'leaf', add: 0, vx: V(12), vy: V(12), life: 900, sz: 0.12, vr: V(4), col: c1 });
      break;
    case 'ice':
      if (chance(0.55)) cells({ k: 'star', life: 500 + 500 * R(), sz: 0.12 + 0.12 * R(), col: c0 });
      break;
    case 'mute':
      if (chance(0.035)) cells({ k: 'ring', add: 0, life: 1400, sz: 0.7, grow: -0.85, col: c1, a: 0.45 });
      if (chance(0.3)) cells({ k: 'puff', add: 0, life: 1600, sz: 0.4, grow: 0.3, col: c2, a: 0.18 });
      break;
    case 'arrow':
      if (chance(0.4)) cells({ k: 'arrowfall', add: 0, life: 900, sz: 0.45, col: c1, rot: 1.2 + V(0.25) });
      break;
    case 'dart':
      cells({ vx: V(40), vy: V(40), life: 300 + 300 * R(), sz: 0.06 + 0.06 * R(), col: c0 });
      if (chance(0.3)) cells({ life: 400, sz: 0.5, col: c2, a: 0.6 });
      break;
    case 'slash':
      if (chance(0.35)) cells({ k: 'slash', life: 320, sz: 0.45 + 0.35 * R(), col: c0, rot: R() * 6.28 });
      cells({ vx: V(120), vy: V(120), life: 200 + 200 * R(), sz: 0.04, col: '#fff2c0' });
      break;
    case 'blood':
      cells({ k: 'drop', add: 0, vx: V(110), vy: V(110) - 30, life: 420 + 300 * R(), sz: 0.04 + 0.07 * R(), col: either(c1, c2, 0.6), drag: true });
      if (chance(0.2)) cells({ k: 'splat', add: 0, life: inst.stay ? 4000 : 1600, sz: 0.12 + 0.18 * R(), col: c2, a: 0.8 });
      break;
  }
}
