// The catalogue of area effects, their groups and the six shapes a cast can take.

export type EffectShape = 'cone' | 'circle' | 'line' | 'bolt' | 'beam' | 'burst';

export type ParticleStyle =
  | 'flame' | 'frost' | 'spark' | 'bubble' | 'gas' | 'wisp' | 'ray' | 'wave' | 'shard' | 'ripple' | 'mote' | 'rune'
  | 'hex' | 'pillar' | 'fog' | 'dark' | 'web' | 'thorn' | 'ice' | 'mute' | 'arrow' | 'dart' | 'slash' | 'blood';

export type EffectGroup = 'dmg' | 'heal' | 'ctrl' | 'hit';

export interface VisualEffect {
  /** Label of the panel, the action editors and the aiming label. */
  n: string;
  g: EffectGroup;
  /** [light, middle, dark]. */
  c: readonly [string, string, string];
  p: ParticleStyle;
  /** Shape chosen with the effect, and used by actions that name none. */
  sh?: EffectShape;
  /** Projectiles flying at once along a bolt. */
  heads?: number;
}

/** One cast, in whole board pixels: origin (x, y) and end point (ex, ey). */
export interface EffectArea {
  sh: EffectShape;
  fx: string;
  x: number;
  y: number;
  ex: number;
  ey: number;
}

export const VFX_GROUPS: readonly (readonly [EffectGroup, string])[] = [
  ['dmg', 'Dégâts'],
  ['heal', 'Soin et protection'],
  ['ctrl', 'Contrôle et terrain'],
  ['hit', 'Projectiles et coups'],
];

const fx = (n: string, g: EffectGroup, c0: string, c1: string, c2: string, p: ParticleStyle, extra: Partial<VisualEffect> = {}): VisualEffect => ({
  n, g, c: [c0, c1, c2], p, ...extra,
});

export const VFX: Readonly<Record<string, VisualEffect>> = {
  feu: fx('Feu', 'dmg', '#fff3b8', '#ff8a2a', '#a8200c', 'flame'),
  froid: fx('Froid', 'dmg', '#ffffff', '#a6e6ff', '#2f7fc4', 'frost'),
  foudre: fx('Foudre', 'dmg', '#ffffff', '#b9d6ff', '#5865ff', 'spark'),
  acide: fx('Acide', 'dmg', '#f6ffb8', '#a2e22c', '#3d780c', 'bubble'),
  poison: fx('Poison', 'dmg', '#e4ffd0', '#6fcf4a', '#20481a', 'gas'),
  necro: fx('Nécrotique', 'dmg', '#e6d2ff', '#8a46c4', '#170820', 'wisp'),
  radiant: fx('Radiant', 'dmg', '#ffffff', '#ffe68e', '#e0a01e', 'ray'),
  tonnerre: fx('Tonnerre', 'dmg', '#ffffff', '#c2cee0', '#4b5a72', 'wave'),
  force: fx('Force', 'dmg', '#ffffff', '#c8a0ff', '#5a2fc0', 'shard'),
  psy: fx('Psychique', 'dmg', '#ffe8fb', '#ff70d8', '#7a1f8a', 'ripple'),
  soin: fx('Soin', 'heal', '#ffffff', '#a0f6c4', '#22a466', 'mote'),
  bene: fx('Bénédiction', 'heal', '#fffbe8', '#ffe08a', '#c9952a', 'rune'),
  bouclier: fx('Bouclier', 'heal', '#ffffff', '#9cd2ff', '#2c6fc0', 'hex'),
  sanct: fx('Sanctuaire', 'heal', '#ffffff', '#fff1c0', '#d7b45a', 'pillar'),
  brume: fx('Brume', 'ctrl', '#e2e7ec', '#b9c3cd', '#7a8896', 'fog'),
  tenebres: fx('Ténèbres', 'ctrl', '#4a3a5c', '#120c18', '#000000', 'dark'),
  toile: fx('Toile', 'ctrl', '#ffffff', '#e4e4e4', '#9a9a9a', 'web'),
  ronces: fx('Ronces', 'ctrl', '#c2dc84', '#4d7a2a', '#2a3a14', 'thorn'),
  glace: fx('Sol gelé', 'ctrl', '#ffffff', '#cfefff', '#6aaee0', 'ice'),
  silence: fx('Silence', 'ctrl', '#e8eef8', '#9aa8c0', '#3a4660', 'mute'),
  fleche: fx('Flèches', 'hit', '#f2e2c0', '#a0763c', '#4a3018', 'arrow', { sh: 'bolt' }),
  missile: fx('Projectile magique', 'hit', '#ffffff', '#d6b4ff', '#7a3cff', 'dart', { sh: 'bolt', heads: 3 }),
  arme: fx('Coup d’arme', 'hit', '#ffffff', '#e8e8f0', '#8a8aa0', 'slash', { sh: 'burst' }),
  sang: fx('Sang', 'hit', '#ff9a8a', '#b0160c', '#4a0604', 'blood', { sh: 'burst' }),
};

/** Styles drawn with the "lighter" composite; the others are painted over. */
export const ADDITIVE_STYLES: ReadonlySet<ParticleStyle> = new Set<ParticleStyle>([
  'flame', 'frost', 'spark', 'bubble', 'ray', 'shard', 'ripple', 'mote', 'rune', 'hex', 'pillar', 'ice', 'dart', 'slash',
]);

/** Strength of the ground glow under each style. */
export const GLOW_STRENGTH: Readonly<Record<ParticleStyle, number>> = {
  flame: 0.42, frost: 0.3, spark: 0.18, bubble: 0.32, gas: 0.28, wisp: 0.45, ray: 0.3, wave: 0.12, shard: 0.25,
  ripple: 0.28, mote: 0.26, rune: 0.24, hex: 0.16, pillar: 0.28, fog: 0.26, dark: 0.9, web: 0.06, thorn: 0.18,
  ice: 0.32, mute: 0.3, arrow: 0, dart: 0.25, slash: 0.15, blood: 0.12,
};

export const VFX_SHAPES: readonly (readonly [EffectShape, string])[] = [
  ['cone', 'Cône'],
  ['circle', 'Sphère'],
  ['line', 'Ligne'],
  ['bolt', 'Projectile'],
  ['beam', 'Rayon'],
  ['burst', 'Impact'],
];

export function isEffectShape(value: unknown): value is EffectShape {
  return VFX_SHAPES.some(([key]) => key === value);
}

export function shapeLabel(shape: string): string {
  return VFX_SHAPES.find(([key]) => key === shape)?.[1] ?? shape;
}

/** A key from elsewhere (a table saved by another version) draws as fire. */
export function effectOf(key: string): VisualEffect {
  return (Object.hasOwn(VFX, key) ? VFX[key] : undefined) ?? VFX.feu;
}

export function isEffectKey(key: unknown): key is string {
  return typeof key === 'string' && Object.hasOwn(VFX, key);
}
