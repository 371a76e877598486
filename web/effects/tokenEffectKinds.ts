// The effects a token can wear, one record each: the switch that shows it, its paintings around
// the disc and its particles. The menu, the sheet, the drawing and the particles read them from
// here, in this order.
import {
  paintAura,
  paintBlessing,
  paintConcentration,
  paintConcentrationGlow,
  paintFireGlow,
  paintFrost,
  paintFrostGlow,
  paintRageGlow,
  paintShadow,
  paintShield,
  paintShieldGlow,
  type TokenPainter,
} from './tokenEffectArt';
import {
  AURA_EMITTERS,
  BLESSING_EMITTERS,
  FIRE_EMITTERS,
  FROST_EMITTERS,
  RAGE_EMITTERS,
  SHADOW_EMITTERS,
  SHIELD_EMITTERS,
  type TokenEmitter,
} from './tokenEmitters';

export interface TokenEffectKind {
  /** The switch's label in the token menu and the sheet. */
  label: string;
  /** Tints the switch. */
  color: string;
  /**
   * Painted first under the disc, blending as paint does, so it may darken: every backdrop goes
   * before every glow, whatever the order of the records.
   */
  backdrop?: TokenPainter;
  /** Light added under the disc; added light comes out the same in any order. */
  glow?: TokenPainter;
  /** Painted over the disc, before the particles that fly over it. */
  over?: TokenPainter;
  /** Particle sources; they emit in the order of the records. */
  emitters?: readonly TokenEmitter[];
}

/** Keyed by the name a token's `fx` list stores. */
export const TOKEN_EFFECTS = {
  rage: { label: 'Rage', color: '#e0473a', glow: paintRageGlow, emitters: RAGE_EMITTERS },
  aura: { label: 'Aura', color: '#e7c77c', backdrop: paintAura, emitters: AURA_EMITTERS },
  sacre: { label: 'Bénédiction', color: '#f3dc9c', glow: paintBlessing, emitters: BLESSING_EMITTERS },
  feu: { label: 'Enflammé', color: '#ff8a2a', glow: paintFireGlow, emitters: FIRE_EMITTERS },
  glace: { label: 'Gelé', color: '#8fd3ff', glow: paintFrostGlow, over: paintFrost, emitters: FROST_EMITTERS },
  ombre: { label: 'Ombre', color: '#7a5aa8', backdrop: paintShadow, emitters: SHADOW_EMITTERS },
  bouclier: { label: 'Bouclier', color: '#6aa8ff', glow: paintShieldGlow, over: paintShield, emitters: SHIELD_EMITTERS },
  concentration: { label: 'Concentration', color: '#b58cff', glow: paintConcentrationGlow, over: paintConcentration },
} as const satisfies Record<string, TokenEffectKind>;

export type TokenEffectKey = keyof typeof TOKEN_EFFECTS;

/** The records with their keys, in their order. */
export const TOKEN_EFFECT_LIST = Object.entries(TOKEN_EFFECTS) as readonly (readonly [TokenEffectKey, TokenEffectKind])[];

/** Whether a stored or clicked name is one of the effects; a peer's list may hold anything. */
export function isTokenEffectKey(key: string): key is TokenEffectKey {
  return Object.hasOwn(TOKEN_EFFECTS, key);
}
