// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { alphaAt, readPng, type Png } from './png';

const publicFile = (path: string) => readFileSync(new URL(`../../web/public/${path}`, import.meta.url));
const png = (path: string) => readPng(publicFile(path));

/** Opacity along a circle of radius r around the picture's centre, one sample per degree. */
function alphaOnCircle(image: Png, r: number, skip: (degrees: number) => boolean = () => false): number[] {
  const c = image.width / 2;
  const values: number[] = [];
  for (let deg = 0; deg < 360; deg++) {
    if (skip(deg)) continue;
    const a = (deg * Math.PI) / 180;
    values.push(alphaAt(image, Math.floor(c + r * Math.cos(a)), Math.floor(c + r * Math.sin(a))));
  }
  return values;
}

describe('pictures', () => {
  it.each([
    ['logo-32.png', 32, true],
    ['logo-64.png', 64, true],
    ['logo-128.png', 128, true],
    ['logo-192.png', 192, true],
    ['logo-512.png', 512, true],
    ['cadres/base.png', 512, true],
    ['apple-touch-icon.png', 180, false],
  ])('%s is %i px square, with transparency: %s', (path, size, transparent) => {
    const image = png(path);
    expect([image.width, image.height]).toEqual([size, size]);
    expect(alphaAt(image, 0, 0) === 0).toBe(transparent);
  });

  it('the logos are seals: opaque in the middle and round, with clear corners', () => {
    for (const size of [32, 64, 128, 192, 512]) {
      const image = png(`logo-${size}.png`);
      expect(alphaAt(image, size / 2, size / 2)).toBe(255);
      expect(Math.min(...alphaOnCircle(image, size * 0.45))).toBe(255);
      for (const [x, y] of [[0, 0], [size - 1, 0], [0, size - 1], [size - 1, size - 1]]) expect(alphaAt(image, x, y)).toBe(0);
    }
  });

  it('the touch icon is opaque everywhere, since phones show transparency as black', () => {
    const image = png('apple-touch-icon.png');
    expect(image.channels === 3 || image.pixels.every((v, i) => i % 4 !== 3 || v === 255)).toBe(true);
  });

  it('the token frame is a ring from about 219 to 250 px with a clear centre and clear outside', () => {
    const image = png('cadres/base.png');
    for (const r of [0, 50, 120, 180, 210]) expect(Math.max(...alphaOnCircle(image, r))).toBe(0);
    for (const r of [222, 234, 247]) expect(Math.min(...alphaOnCircle(image, r))).toBe(255);
    // beyond the ring only the pointed studs at the top, bottom, left and right reach out
    const offStuds = (deg: number) => deg % 90 < 8 || deg % 90 > 82;
    expect(Math.max(...alphaOnCircle(image, 253, offStuds))).toBe(0);
    expect(Math.min(...alphaOnCircle(image, 252, (deg) => deg % 90 !== 0))).toBeGreaterThan(200);
    for (const [x, y] of [[0, 0], [511, 0], [0, 511], [511, 511]]) expect(alphaAt(image, x, y)).toBe(0);
  });

  it('the landing backdrop is a 1920 × 1080 WebP picture', () => {
    const bytes = publicFile('fond-chateau.webp');
    expect(bytes.toString('latin1', 0, 4) + bytes.toString('latin1', 8, 16)).toBe('RIFFWEBPVP8 ');
    // the key frame's start code, then 14-bit width and height
    expect(bytes.subarray(23, 26).toString('hex')).toBe('9d012a');
    expect([bytes.readUInt16LE(26) & 0x3fff, bytes.readUInt16LE(28) & 0x3fff]).toEqual([1920, 1080]);
  });

  it('the page icon is a square SVG picture', () => {
    const text = publicFile('favicon.svg').toString('utf8');
    expect(text).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 (\d+) \1"/);
    expect(text.trimEnd().endsWith('</svg>')).toBe(true);
  });
});

describe('sounds', () => {
  // lame's Info tag records the encoder delay and padding, which players need to loop without a gap
  it.each(['pluie', 'vent', 'feu', 'grotte', 'riviere', 'nuit', 'des'])('%s.mp3 carries the gapless playback tag', (name) => {
    const head = publicFile(`sons/${name}.mp3`).subarray(0, 400).toString('latin1');
    expect(head).toMatch(/(Info|Xing)[\s\S]*LAME/);
  });
});
