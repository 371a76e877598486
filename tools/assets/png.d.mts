export interface Png {
  width: number;
  height: number;
  /** 8-bit samples, `channels` per pixel, row after row. */
  pixels: Uint8Array;
  channels: number;
}

export function readPng(bytes: Uint8Array): Png;
/** Opacity (0–255) of the pixel at (x, y); 255 for a file without alpha. */
export function alphaAt(png: Png, x: number, y: number): number;
