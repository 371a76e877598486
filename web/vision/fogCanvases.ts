// The fog's canvases, shared by the building of its mask and the drawing of its clouds, and the
// making of the offscreen canvases they use.
import type { WorldRect } from '../common/mapGeometry';

export const fogState: {
  fogCanvas: HTMLCanvasElement | null;
  exploredCanvas: HTMLCanvasElement | null;
  fogBounds: WorldRect | null;
  fogScale: number;
  lastFogBuildTime: number;
  lastFogSignature: string;
} = { fogCanvas: null, exploredCanvas: null, fogBounds: null, fogScale: 1, lastFogBuildTime: 0, lastFogSignature: '' };

export function newCanvas(w: number, h: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}

export function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d context');
  return ctx;
}
