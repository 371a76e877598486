// Checks that a lossless WebP holds exactly the pixels of the PNG it was made from, the colour
// under clear pixels included: dwebp decodes it, the PNG is read here. Exits non-zero otherwise.
// Usage: node tools/assets/same-pixels.mjs PICTURE.png PICTURE.webp (needs dwebp, Debian's webp)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readPng } from './png.mjs';

/** Width, height and RGBA samples of a PAM file as dwebp writes it. */
function readPam(bytes) {
  const end = bytes.indexOf('ENDHDR\n');
  const header = Object.fromEntries(
    bytes.toString('latin1', 0, end).split('\n').slice(1).filter(Boolean).map((line) => line.split(' ')),
  );
  if (header.DEPTH !== '4' || header.MAXVAL !== '255') throw new Error('unexpected PAM layout');
  return { width: Number(header.WIDTH), height: Number(header.HEIGHT), pixels: bytes.subarray(end + 'ENDHDR\n'.length) };
}

function rgba({ pixels, channels }) {
  if (channels === 4) return pixels;
  const out = new Uint8Array((pixels.length / 3) * 4).fill(255);
  for (let i = 0, o = 0; i < pixels.length; i += 3, o += 4) out.set(pixels.subarray(i, i + 3), o);
  return out;
}

const [pngPath, webpPath] = process.argv.slice(2);
const png = readPng(readFileSync(pngPath));
const folder = mkdtempSync(join(tmpdir(), 'tb-same-pixels-'));
try {
  const pamPath = join(folder, 'decoded.pam');
  execFileSync('dwebp', ['-quiet', '-pam', webpPath, '-o', pamPath]);
  const webp = readPam(readFileSync(pamPath));
  const expected = rgba(png);
  const differing = expected.length === webp.pixels.length ? expected.filter((v, i) => v !== webp.pixels[i]).length : -1;
  if (webp.width !== png.width || webp.height !== png.height || differing !== 0) {
    console.error(`${webpPath}: ${webp.width}×${webp.height} against ${png.width}×${png.height}, ${differing} samples differ`);
    process.exit(1);
  }
  console.log(`${webpPath}: the same ${png.width}×${png.height} pixels as ${pngPath}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
