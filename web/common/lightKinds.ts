// The four kinds of light, their flicker and the sane radius of a light read from any source.
import type { LightKind, LightSource } from '../model/vision';

export interface LightKindInfo {
  name: string;
  /** Default radius, cells. */
  r: number;
  rgb: [number, number, number];
}

export const LIGHT_KINDS: Record<LightKind, LightKindInfo> = {
  torch: { name: 'Torche', r: 4, rgb: [255, 170, 70] },
  brazier: { name: 'Brasero', r: 6, rgb: [255, 140, 50] },
  candle: { name: 'Bougie', r: 2, rgb: [255, 205, 130] },
  magic: { name: 'Feu follet', r: 5, rgb: [110, 170, 255] },
};

/** Flicker used when motion is reduced, and for steady icons. */
export const STEADY_FLICKER = 0.9;
/** A radius beyond this many cells is a damaged value, not a light anyone placed. */
export const MAX_LIGHT_RADIUS_CELLS = 48;

export function lightKindOf(light: LightSource): LightKindInfo {
  return LIGHT_KINDS[light.type as LightKind] ?? LIGHT_KINDS.torch;
}

export function flickerWave(index: number, time: number): number {
  return 0.82 + 0.1 * Math.sin(time * 0.011 + index * 2.1) + 0.08 * Math.sin(time * 0.027 + index * 0.7);
}

export function lightFlicker(light: LightSource, index: number, time: number): number {
  if (light.type === 'magic') return 0.88 + 0.12 * Math.sin(time * 0.003 + index);
  return flickerWave(index, time);
}

/**
 * The light's radius in cells, or 0 when it has none that can be drawn: a negative or non-finite
 * value (from a file or a peer) lights nothing, and an absurd one is held to the largest sane radius.
 */
export function lightRadiusCells(light: LightSource): number {
  const r = light.r;
  if (typeof r !== 'number' || !Number.isFinite(r) || r <= 0) return 0;
  return Math.min(r, MAX_LIGHT_RADIUS_CELLS);
}

/** A light that can be drawn and reveal: finite position and a radius. */
export function isUsableLight(light: LightSource | null | undefined): light is LightSource {
  return !!light && Number.isFinite(light.x) && Number.isFinite(light.y) && lightRadiusCells(light) > 0;
}
