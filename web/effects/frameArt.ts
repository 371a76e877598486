// The seventeen frames the page draws itself, as SVG pictures in a 200-unit box centred on
// (100, 100): the band starts about 80 units out, so at 2.5 disc radii it meets the disc's edge.

let gradientSeq = 0;

/** Stops given as [colour, opacity?]; the gradient runs diagonally unless vertical. */
function gradient(stops: readonly (string | readonly [string, number])[], vertical = false): { def: string; url: string } {
  const id = `g${++gradientSeq}`;
  const coords = vertical ? 'x1="0" y1="0" x2="0" y2="1"' : 'x1="0" y1="0" x2="1" y2="1"';
  const body = stops
    .map((s, i) => {
      const [color, opacity] = typeof s === 'string' ? [s, 1] : s;
      return `<stop offset="${i / Math.max(1, stops.length - 1)}" stop-color="${color}" stop-opacity="${opacity}"/>`;
    })
    .join('');
  return { def: `<linearGradient id="${id}" ${coords}>${body}</linearGradient>`, url: `url(#${id})` };
}

const circle = (r: number, stroke: string, w: number, extra = '') =>
  `<circle cx="100" cy="100" r="${r}" fill="none" stroke="${stroke}" stroke-width="${w}"${extra}/>`;

/** A band of radius r and width w with its two edges and a highlight. */
function band(r: number, w: number, paint: string, edge: string): string {
  return (
    circle(r, paint, w) +
    circle(r - w / 2 + 0.6, edge, 1.6) +
    circle(r + w / 2 - 0.6, edge, 1.6) +
    circle(r - w / 2 + 2.4, '#ffffff', 0.9, ' stroke-opacity=".28"')
  );
}

/** n copies of a shape drawn about (0, 0), placed on radius r from the start angle, turned when asked. */
function ring(n: number, r: number, shape: (i: number) => string, start = 0, turn = true): string {
  let out = '';
  for (let i = 0; i < n; i++) {
    const deg = start + (i * 360) / n;
    const rad = ((deg - 90) * Math.PI) / 180;
    const x = (100 + Math.cos(rad) * r).toFixed(2);
    const y = (100 + Math.sin(rad) * r).toFixed(2);
    out += `<g transform="translate(${x} ${y})${turn ? ` rotate(${deg})` : ''}">${shape(i)}</g>`;
  }
  return out;
}

/** One shape placed at an angle (0 at the top, clockwise) on radius r, turned with it. */
function placed(deg: number, r: number, shape: string): string {
  const rad = ((deg - 90) * Math.PI) / 180;
  return `<g transform="translate(${(100 + Math.cos(rad) * r).toFixed(2)} ${(100 + Math.sin(rad) * r).toFixed(2)}) rotate(${deg})">${shape}</g>`;
}

function gem(x: number, y: number, q: number, color: string): string {
  return (
    `<circle cx="${x}" cy="${y}" r="${q + 1.6}" fill="#3a2608"/><circle cx="${x}" cy="${y}" r="${q}" fill="${color}"/>` +
    `<circle cx="${x - 0.3 * q}" cy="${y - 0.35 * q}" r="${0.45 * q}" fill="#ffffff" opacity=".9"/>`
  );
}

const SHADOW = '<filter id="sh" x="-30%" y="-30%" width="160%" height="160%"><feDropShadow dx="0" dy="2.5" stdDeviation="2.2" flood-color="#000" flood-opacity=".65"/></filter>';
const glow = (id: string, color: string) =>
  `<filter id="${id}" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="2.5" result="b"/><feFlood flood-color="${color}"/><feComposite in2="b" operator="in" result="c"/><feMerge><feMergeNode in="c"/><feMergeNode in="SourceGraphic"/></feMerge></filter>`;

function shadowed(defs: string, body: string): string {
  return `<defs>${SHADOW}${defs}</defs><g filter="url(#sh)">${body}</g>`;
}

function flat(defs: string, body: string): string {
  return `<defs>${defs}</defs>${body}`;
}

const leaf = (w: number, h: number, color: string) => `<ellipse rx="${w / 2}" ry="${h / 2}" fill="${color}"/>`;
const star4 = (s: number, color: string) => `<path d="M0 ${-s}L${s * 0.25} ${-s * 0.25}L${s} 0L${s * 0.25} ${s * 0.25}L0 ${s}L${-s * 0.25} ${s * 0.25}L${-s} 0L${-s * 0.25} ${-s * 0.25}Z" fill="${color}"/>`;
const runeStroke = (i: number, color: string) =>
  [`M-2 -4V4M-2 -1L2 -4`, `M-2 4V-4L2 0L-2 4`, `M0 -4V4M-3 -2L3 2`, `M-2 -4L2 0L-2 4`, `M-3 -4L0 4L3 -4`, `M-2 4V-4H2`][i % 6]
    .replace(/^/, `<path d="`) + `" fill="none" stroke="${color}" stroke-width="1.3" stroke-linecap="round"/>`;

function goldFrame(): string {
  const g = gradient(['#fff1b8', ['#d6a84a', 0.45], '#7a5418']);
  return flat(g.def, band(89, 18, g.url, '#4a3110') + circle(80.5, '#4a3110', 1.6) + circle(97.5, '#4a3110', 1.6) + ring(12, 89, () => '<circle r="3.6" fill="#fff6d0"/>'));
}

function silverFrame(): string {
  const g = gradient(['#ffffff', '#a9b3be', '#4e5862']);
  return flat(g.def, band(88, 16, g.url, '#2c3238') + circle(80.5, '#2c3238', 1.6) + circle(96, '#2c3238', 1.6) + ring(4, 88, () => '<path d="M0 -9L7 0L0 9L-7 0Z" fill="#e8eef4" stroke="#2c3238" stroke-width="1"/>'));
}

function woodFrame(): string {
  const g = gradient(['#b07a43', '#7a4a22', '#4a2a10']);
  let grain = '';
  for (let i = 0; i < 9; i++) grain += circle(82 + i * 1.8, '#3a200a', 0.8, ` stroke-opacity=".35" stroke-dasharray="${6 + (i % 3) * 4} ${3 + (i % 2) * 3}"`);
  return flat(g.def, circle(89, g.url, 18) + grain + circle(80.5, '#2a1606', 2.5) + circle(97.5, '#2a1606', 2.5));
}

function runesFrame(): string {
  return flat(glow('gr', '#7fe0ff'), circle(89, '#1c1a26', 18) + circle(80.5, '#7fe0ff', 1.6) + circle(97.5, '#7fe0ff', 1.6) + `<g filter="url(#gr)">${ring(16, 89, (i) => runeStroke(i % 5, '#9fe9ff'))}</g>`);
}

function thornFrame(): string {
  return flat('', circle(88, '#2a0b0b', 14) + circle(88, '#7d1a14', 5) + ring(18, 94, () => '<path d="M-3 0L0 -5L3 0Z" fill="#3a0d0a"/>'));
}

function leafFrame(): string {
  return flat('', circle(89, '#24401f', 12) + ring(20, 89, (i) => `<g transform="rotate(35)">${leaf(18, 8.4, i % 3 === 0 ? '#7bb352' : '#4f8a3a')}</g>`));
}

function royalFrame(): string {
  const g = gradient(['#fff1b8', '#d6a84a', '#7a5418']);
  const crown = `<path d="M78 14L82 -17L91 0L100 -17L109 0L118 -17L122 14Z" fill="${g.url}" stroke="#4a3110" stroke-width="1.2"/>` + gem(100, 4, 3.6, '#b3162a') + gem(88, 6, 2.6, '#1d4fa8') + gem(112, 6, 2.6, '#1d4fa8');
  let laurel = '';
  for (let i = 0; i < 6; i++) for (const side of [-1, 1]) laurel += placed(side * (16 + 9 * i), 101, leaf(9, 4, '#5f8a3a'));
  return shadowed(g.def, band(88, 15, g.url, '#4a3110') + ring(8, 88, (i) => gem(0, 0, 3.4, i % 2 ? '#1d4fa8' : '#b3162a'), 22.5, false) + laurel + crown);
}

function elfFrame(): string {
  const g = gradient(['#ffffff', '#b8c2cc', '#5e6a76']);
  let vine = '<path d="';
  for (let i = 0; i <= 72; i++) {
    const a = (i / 72) * Math.PI * 2;
    const r = 89 + 5 * Math.sin(i);
    vine += `${i ? 'L' : 'M'}${(100 + Math.cos(a) * r).toFixed(1)} ${(100 + Math.sin(a) * r).toFixed(1)}`;
  }
  vine += 'Z" fill="none" stroke="#3f7a3a" stroke-width="2"/>';
  const spray = (x: number, flip: number) => `<g transform="translate(${x} 100) scale(${flip} 1)">${leaf(20, 7, '#4f8a3a').replace('<ellipse', '<ellipse transform="rotate(-30)"')}${leaf(22, 7, '#6fa84a')}${leaf(20, 7, '#4f8a3a').replace('<ellipse', '<ellipse transform="rotate(30)"')}</g>`;
  return shadowed(g.def, band(89, 9, g.url, '#3a4450') + vine + ring(14, 92, () => leaf(9, 4, '#5c9a44')) + spray(-8, -1) + spray(208, 1) + gem(100, 11, 4, '#2e8a52') + gem(100, 189, 4, '#2e8a52'));
}

function dragonFrame(): string {
  const g = gradient(['#e0473a', '#8a1a12', '#3a0806']);
  const wing = (flip: number) => `<path transform="translate(100 100) scale(${flip} 1)" d="M80 -30Q120 -70 128 -20Q112 -28 110 -8Q100 -18 96 4Q88 -6 82 10Z" fill="#5a140e" stroke="#2a0806" stroke-width="1.5"/>`;
  const horn = (flip: number) => `<path transform="translate(100 100) scale(${flip} 1)" d="M-30 -80Q-44 -110 -26 -126Q-32 -104 -18 -86Z" fill="#efe3c2" stroke="#6a5a3a" stroke-width="1"/>`;
  return shadowed(g.def, wing(-1) + wing(1) + band(88, 14, g.url, '#2a0806') + ring(28, 88, () => '<path d="M-2 -3Q0 2 2 -3" fill="none" stroke="#2a0806" stroke-width="1"/>') + horn(1) + horn(-1) + gem(100, 12, 4.5, '#d9861a'));
}

function necroFrame(): string {
  const g = gradient(['#f2ead2', '#c9bb94', '#7a6a48']);
  const skull = (y: number, flip: number) =>
    `<g transform="translate(100 ${y}) scale(1 ${flip})"><path d="M-10 2Q-11 -11 0 -12Q11 -11 10 2L6 5V9H-6V5Z" fill="#efe6cc" stroke="#4a3e28" stroke-width="1"/><circle cx="-4" cy="-2" r="2.6" fill="#8dffb0" filter="url(#gn)"/><circle cx="4" cy="-2" r="2.6" fill="#8dffb0" filter="url(#gn)"/></g>`;
  const bones = (x: number) => `<g transform="translate(${x} 100)"><path d="M-9 -9L9 9M9 -9L-9 9" stroke="#efe6cc" stroke-width="3.2" stroke-linecap="round"/></g>`;
  return shadowed(g.def + glow('gn', '#8dffb0'), band(88, 13, g.url, '#4a3e28') + ring(24, 88, () => '<path d="M0 -4V4" stroke="#4a3e28" stroke-width="1"/>') + skull(10, 1) + skull(190, -1) + bones(10) + bones(190));
}

function arcaneFrame(): string {
  const g = gradient(['#8a5ad0', '#3a1a6a', '#140828']);
  const crystal = '<path d="M0 -9L4 0L0 9L-4 0Z" fill="#b58cff" stroke="#5a2fc0" stroke-width="1"/>';
  return shadowed(g.def + glow('ga', '#b58cff'), band(88, 13, g.url, '#1a0c30') + `<g filter="url(#ga)">${circle(98, '#c8a0ff', 1.4, ' stroke-dasharray="1 5" stroke-linecap="round"')}${ring(12, 88, (i) => runeStroke(i, '#e6d2ff'))}</g>` + ring(4, 104, () => crystal, 45));
}

function celestialFrame(): string {
  const g = gradient(['#f4f8ff', '#a8c0e0', '#4a6a98']);
  const moon = '<path d="M92 4A12 12 0 1 0 108 18A9 9 0 1 1 92 4Z" fill="#f0c850" stroke="#8a6a18" stroke-width="1"/>';
  return shadowed(g.def + glow('gc', '#dfe9ff'), band(88, 11, g.url, '#2a3a58') + `<g filter="url(#gc)">${ring(16, 99, (i) => (i % 2 ? '<circle r="1.6" fill="#ffffff"/>' : star4(4.5, '#ffffff')))}</g>` + moon + `<g transform="translate(100 192)">${star4(8, '#f0c850')}</g>`);
}

function infernalFrame(): string {
  const g = gradient(['#3a2a26', '#120a08', '#000000']);
  const flame = (h: number) => `<path d="M-5 0Q-6 ${-h * 0.5} 0 ${-h}Q6 ${-h * 0.5} 5 0Z" fill="#ff7a2a" opacity=".9"/>`;
  return shadowed(g.def + glow('gi', '#ff7a2a'), `<g filter="url(#gi)">${ring(18, 94, (i) => flame([26, 17, 12][i % 3]))}</g>` + band(88, 13, g.url, '#000000') + `<g filter="url(#gi)">${ring(12, 88, () => '<circle r="1.8" fill="#ff7a2a"/>')}</g>`);
}

function norseFrame(): string {
  const g = gradient(['#e8eef4', '#8a96a4', '#3a4450']);
  // Only the ends of the handles show beyond the band: the middle would cover the portrait.
  const axe = (flip: number) =>
    `<g transform="translate(100 100) rotate(${45 * flip})"><rect x="-2.5" y="-124" width="5" height="34" fill="#7a4a22"/><rect x="-2.5" y="90" width="5" height="30" fill="#7a4a22"/>` +
    `<path d="M2 -124Q28 -114 24 -94Q12 -102 2 -98Z" fill="#c8d0da" stroke="#3a4450" stroke-width="1"/></g>`;
  return shadowed(g.def, axe(1) + axe(-1) + band(88, 15, g.url, '#2a3038') + circle(88, '#d6b06a', 2, ' stroke-dasharray="4 2"') + ring(16, 88, () => '<circle r="2.2" fill="#d0d8e0" stroke="#2a3038" stroke-width=".8"/>', 11.25));
}

function steamFrame(): string {
  const g = gradient(['#f0d08a', '#b08a3a', '#5a4218']);
  const teeth = ring(24, 100, () => '<rect x="-3" y="-4" width="6" height="8" fill="#a07a30" stroke="#4a3410" stroke-width=".8"/>');
  const gauge = `<g transform="translate(100 190)"><circle r="10" fill="#f4ecd8" stroke="#5a4218" stroke-width="2"/><path d="M0 0L5 -6" stroke="#b0160c" stroke-width="1.5"/></g>`;
  return shadowed(g.def, teeth + circle(96, '#a07a30', 2) + band(88, 13, g.url, '#4a3410') + ring(12, 88, () => '<circle r="2.2" fill="#c0703a"/>', 15) + gauge);
}

function neonFrame(): string {
  const bracket = '<path d="M-8 -2V-8H-2M2 8H8V2" fill="none" stroke="#29e3ff" stroke-width="2.4"/>';
  return shadowed(glow('gq', '#29e3ff') + glow('gm', '#ff3bd4'), circle(88, '#0a1622', 13) + `<g filter="url(#gq)">${circle(82, '#29e3ff', 1.6)}${circle(93, '#29e3ff', 1.6, ' stroke-dasharray="6 4"')}${ring(4, 108, () => bracket, 45)}</g>` + `<g filter="url(#gm)">${ring(12, 88, () => '<path d="M0 -4V4" stroke="#ff3bd4" stroke-width="2"/>')}</g>`);
}

function pirateFrame(): string {
  const anchor = '<g transform="translate(100 190)" fill="none" stroke="#3a3a40" stroke-width="2.6" stroke-linecap="round"><path d="M0 -12V10M-9 2Q-8 10 0 10Q8 10 9 2M-5 -8H5"/><circle cy="-14" r="2.5"/></g>';
  const compass = `<g transform="translate(100 10)">${star4(11, '#e8dcc0')}<circle r="3" fill="#b0160c"/></g>`;
  return shadowed('', circle(88, '#c8a46a', 13) + ring(48, 88, () => '<path d="M-3 -6L3 6" stroke="#7a5a2a" stroke-width="1.6"/>') + circle(81.5, '#5a4020', 1.6) + circle(94.5, '#5a4020', 1.6) + anchor + compass);
}

/** key → [label, SVG body, margin beyond the 200-unit box]. */
export const SVG_FRAMES: Readonly<Record<string, readonly [string, string, number]>> = {
  or: ['Or', goldFrame(), 0],
  argent: ['Argent', silverFrame(), 0],
  bois: ['Bois', woodFrame(), 0],
  runes: ['Runes', runesFrame(), 0],
  epines: ['Épines', thornFrame(), 0],
  feuilles: ['Feuillage', leafFrame(), 0],
  royal: ['Royal', royalFrame(), 26],
  elfe: ['Elfique', elfFrame(), 24],
  dragon: ['Dragon', dragonFrame(), 30],
  necro: ['Nécromancien', necroFrame(), 22],
  arcane: ['Arcane', arcaneFrame(), 26],
  celeste: ['Céleste', celestialFrame(), 22],
  infernal: ['Infernal', infernalFrame(), 26],
  nordique: ['Nordique', norseFrame(), 26],
  vapeur: ['Vapeur', steamFrame(), 18],
  neon: ['Néon', neonFrame(), 18],
  pirate: ['Pirate', pirateFrame(), 24],
};
