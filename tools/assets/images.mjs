// Writes the SVG sources of the pictures into the folder given as the first argument:
// emblem.svg (the logo), favicon.svg (the same emblem, bolder and without its finer ornaments,
// also used for the small logos),
// touch-icon.svg (the emblem on an opaque square), frame.svg (the gold token frame) and
// castle.svg (the landing backdrop). make-all.sh rasterizes them.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { between, makeRandom } from './dsp.mjs';

const GOLD_HI = '#f3dc9c';
const GOLD = '#d6b066';
const GOLD_LO = '#8d6f35';
const BLOOD = '#c4524a';
const NIGHT = '#07060c';

const n1 = (v) => Number(v.toFixed(1));
const polar = (cx, cy, r, degrees) => {
  const a = (degrees * Math.PI) / 180;
  return [n1(cx + r * Math.cos(a)), n1(cy + r * Math.sin(a))];
};
const points = (list) => list.map(([x, y]) => `${x},${y}`).join(' ');
const svg = (w, h, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">${body}</svg>\n`;

/** A rune: a stave with two branches, their angles picked from a small set, as carved on a seal. */
function rune(rnd, x, y, h) {
  const top = y - h / 2;
  const bottom = y + h / 2;
  const parts = [`M${x} ${n1(top)}V${n1(bottom)}`];
  for (let k = 0; k < 2; k++) {
    const from = n1(top + between(rnd, 0.1, 0.6) * h);
    const side = rnd() < 0.5 ? -1 : 1;
    const drop = [-0.3, 0, 0.3][Math.floor(rnd() * 3)] * h;
    parts.push(`M${x} ${from}l${n1(side * h * 0.35)} ${n1(h * 0.25 + drop)}`);
  }
  return parts.join('');
}

/**
 * The emblem in a 512 box: a dark seal with a gold rim, a ring of runes and a twenty-sided die
 * whose front face glows red, as the veil does on the landing page. Without `detail` the runes
 * and the glow are left out and the lines are bolder, for the small icons.
 */
function emblem(detail) {
  const C = 256;
  const hex = [-90, -30, 30, 90, 150, 210].map((d) => polar(C, C + 6, 150, d));
  const tri = [-90, 30, 150].map((d) => polar(C, C + 6, 92, d));
  // the die's outer facets: each between two hexagon corners and the nearest face corner
  const facets = [
    [hex[0], hex[1], tri[0]], [hex[1], tri[1], tri[0]], [hex[1], hex[2], tri[1]], [hex[2], hex[3], tri[1]],
    [hex[3], tri[2], tri[1]], [hex[3], hex[4], tri[2]], [hex[4], hex[5], tri[2]], [hex[5], tri[0], tri[2]],
    [hex[5], hex[0], tri[0]],
  ];
  const shades = ['#3a2a4e', '#2b1f3b', '#241a33', '#1b1428', '#150f20', '#1b1428', '#241a33', '#2b1f3b', '#33254a'];
  const rnd = makeRandom(0x5ea1);
  const runes = detail
    ? Array.from({ length: 28 }, (_, k) => {
        const deg = (k * 360) / 28;
        return `<path transform="rotate(${n1(deg)} ${C} ${C})" d="${rune(rnd, C, 36, 16)}"/>`;
      }).join('')
    : '';
  const spark = [0, 45, 90, 135, 180, 225, 270, 315].map((d, k) => polar(C, C + 22, k % 2 ? 9 : 30, d - 90));
  return `<defs>
<radialGradient id="seal" cx="50%" cy="40%" r="60%"><stop offset="0" stop-color="#2c1a3c"/><stop offset=".65" stop-color="#140d1d"/><stop offset="1" stop-color="${NIGHT}"/></radialGradient>
<linearGradient id="gold" x1="0" y1="0" x2=".35" y2="1"><stop offset="0" stop-color="${GOLD_HI}"/><stop offset=".5" stop-color="${GOLD}"/><stop offset="1" stop-color="${GOLD_LO}"/></linearGradient>
<radialGradient id="ember" cx="50%" cy="62%" r="60%"><stop offset="0" stop-color="#ff9a70"/><stop offset=".45" stop-color="${BLOOD}"/><stop offset="1" stop-color="#4a0f14"/></radialGradient>
${detail ? '<filter id="glow" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="14"/></filter>' : ''}
</defs>
<circle cx="${C}" cy="${C}" r="250" fill="url(#seal)"/>
<circle cx="${C}" cy="${C}" r="${detail ? 239 : 234}" fill="none" stroke="url(#gold)" stroke-width="${detail ? 14 : 24}"/>
${detail ? `<circle cx="${C}" cy="${C}" r="201" fill="none" stroke="url(#gold)" stroke-width="3"/><g fill="none" stroke="${GOLD}" stroke-width="3.5" stroke-linecap="round" opacity=".85">${runes}</g>` : ''}
${detail ? `<polygon points="${points(tri)}" fill="${BLOOD}" filter="url(#glow)" opacity=".9"/>` : ''}
${facets.map((f, k) => `<polygon points="${points(f)}" fill="${shades[k]}"/>`).join('')}
<polygon points="${points(tri)}" fill="url(#ember)"/>
<g fill="none" stroke="url(#gold)" stroke-width="${detail ? 9 : 18}" stroke-linejoin="round">
<polygon points="${points(hex)}"/><polygon points="${points(tri)}"/>
<path d="${[[tri[0], hex[0]], [tri[0], hex[1]], [tri[0], hex[5]], [tri[1], hex[1]], [tri[1], hex[2]], [tri[1], hex[3]], [tri[2], hex[3]], [tri[2], hex[4]], [tri[2], hex[5]]].map(([a, b]) => `M${a}L${b}`).join('')}"/>
</g>
<polygon points="${points(spark)}" fill="${GOLD_HI}"/>`;
}

/** The token frame: a bevelled gold ring (inner edge 219, outer 250 px from the centre) with studs. */
function frame() {
  const C = 256;
  const pointed = [0, 90, 180, 270].map((deg) => {
    const gem = [[256, 0], [236, 19], [216, 0], [236, -19]].map(([r, w]) => {
      const [x, y] = polar(C, C, r, deg);
      const [dx, dy] = polar(0, 0, w, deg + 90);
      return [n1(x + dx), n1(y + dy)];
    });
    const [gx, gy] = polar(C, C, 236, deg);
    return `<polygon points="${points(gem)}" fill="url(#stud)" stroke="#4a3614" stroke-width="2" stroke-linejoin="round"/>
<path d="M${gem[0]}L${gem[2]}M${gem[1]}L${gem[3]}" stroke="#fff3c8" stroke-opacity=".5" stroke-width="1.5"/>
<circle cx="${gx}" cy="${gy}" r="7" fill="url(#garnet)" stroke="#3a0c0c" stroke-width="1.2"/>`;
  });
  const round = [45, 135, 225, 315].map((deg) => {
    const [x, y] = polar(C, C, 234.5, deg);
    return `<circle cx="${x}" cy="${y}" r="14" fill="url(#boss)" stroke="#4a3614" stroke-width="2"/>`;
  });
  // a row of small beads in the groove between the two raised bands
  const beads = Array.from({ length: 72 }, (_, k) => {
    const deg = k * 5 + 2.5;
    if ([0, 45, 90, 135, 180, 225, 270, 315].some((s) => Math.abs(((deg - s + 540) % 360) - 180) < 11)) return '';
    const [x, y] = polar(C, C, 234.5, deg);
    return `<circle cx="${x}" cy="${y}" r="3.2"/>`;
  }).join('');
  return `<defs>
<linearGradient id="band" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${GOLD_HI}"/><stop offset=".45" stop-color="${GOLD}"/><stop offset="1" stop-color="#6e5426"/></linearGradient>
<linearGradient id="bandIn" x1="1" y1="1" x2="0" y2="0"><stop offset="0" stop-color="${GOLD_HI}"/><stop offset=".5" stop-color="${GOLD}"/><stop offset="1" stop-color="#6e5426"/></linearGradient>
<radialGradient id="stud" cx="40%" cy="35%" r="75%"><stop offset="0" stop-color="#fff1c4"/><stop offset=".5" stop-color="${GOLD}"/><stop offset="1" stop-color="${GOLD_LO}"/></radialGradient>
<radialGradient id="boss" cx="38%" cy="32%" r="70%"><stop offset="0" stop-color="#fff6d6"/><stop offset=".45" stop-color="${GOLD}"/><stop offset="1" stop-color="#5e4619"/></radialGradient>
<radialGradient id="garnet" cx="35%" cy="30%" r="75%"><stop offset="0" stop-color="#ffb0a0"/><stop offset=".45" stop-color="${BLOOD}"/><stop offset="1" stop-color="#4a0f14"/></radialGradient>
</defs>
<circle cx="${C}" cy="${C}" r="234.5" fill="none" stroke="#3a2a10" stroke-width="31"/>
<circle cx="${C}" cy="${C}" r="243" fill="none" stroke="url(#band)" stroke-width="11"/>
<circle cx="${C}" cy="${C}" r="226" fill="none" stroke="url(#bandIn)" stroke-width="11"/>
<circle cx="${C}" cy="${C}" r="234.5" fill="none" stroke="#5a4419" stroke-width="6"/>
<g fill="url(#boss)">${beads}</g>
<circle cx="${C}" cy="${C}" r="249.2" fill="none" stroke="#2a1e0a" stroke-width="1.6"/>
<circle cx="${C}" cy="${C}" r="219.8" fill="none" stroke="#2a1e0a" stroke-width="1.6"/>
${round.join('')}
${pointed.join('')}`;
}

/** A ridge line as a closed path: a random walk between heights, filled down to the bottom. */
function ridge(rnd, { y, swing, step, width, height }) {
  let h = y;
  const pts = [];
  for (let x = -20; x <= width + 20; x += step) {
    h = Math.max(y - swing, Math.min(y + swing, h + between(rnd, -swing, swing) * 0.35));
    pts.push([x, n1(h)]);
  }
  return `M${points(pts)} L${width + 20},${height} L-20,${height}Z`;
}

/** A tower: its body, then a pointed roof or a crenellated top, and lit windows. */
function tower(rnd, { x, w, h, ground, roof }, lights) {
  const top = ground - h;
  const parts = [`<rect x="${x}" y="${top}" width="${w}" height="${h}"/>`];
  if (roof === 'cone') {
    parts.push(`<polygon points="${points([[x - 7, top + 2], [x + w + 7, top + 2], [n1(x + w / 2), n1(top - w * 1.5)]])}"/>`);
    parts.push(`<rect x="${n1(x + w / 2 - 1)}" y="${n1(top - w * 1.5 - 22)}" width="2" height="24"/>`);
    parts.push(`<polygon points="${points([[n1(x + w / 2 + 1), n1(top - w * 1.5 - 22)], [n1(x + w / 2 + 17), n1(top - w * 1.5 - 17)], [n1(x + w / 2 + 1), n1(top - w * 1.5 - 12)]])}"/>`);
  } else {
    parts.push(`<rect x="${x - 6}" y="${top - 10}" width="${w + 12}" height="14"/>`);
    for (let mx = x - 6; mx + 9 <= x + w + 6; mx += 16) parts.push(`<rect x="${mx}" y="${top - 24}" width="9" height="15"/>`);
  }
  for (let k = 0; k < Math.floor(h / 70); k++) {
    if (rnd() < 0.45) continue;
    const wy = n1(top + 30 + k * 70 + between(rnd, 0, 20));
    const wx = n1(x + w / 2 - 4 + between(rnd, -w / 5, w / 5));
    lights.push(`<path d="M${wx} ${wy + 16}v-11a4 4 0 0 1 8 0v11z"/>`);
  }
  return parts.join('');
}

/** The landing backdrop: a castle on a crag under a veiled moon, dark enough to write on. */
function castle() {
  const W = 1920;
  const H = 1080;
  const rnd = makeRandom(0xca57e);
  const stars = Array.from({ length: 320 }, () => {
    const y = n1(Math.pow(rnd(), 1.6) * 700);
    return `<circle cx="${n1(rnd() * W)}" cy="${y}" r="${n1(between(rnd, 0.5, 1.7))}" opacity="${n1(between(rnd, 0.25, 0.9) * (1 - y / 900))}"/>`;
  }).join('');
  const clouds = [[1380, 250, 260, 26], [1620, 300, 220, 20], [1200, 180, 300, 22], [500, 220, 380, 30], [820, 330, 300, 24], [260, 380, 260, 20]]
    .map(([cx, cy, rx, ry]) => `<ellipse cx="${cx}" cy="${cy}" rx="${rx}" ry="${ry}"/>`)
    .join('');
  const ground = 700;
  const lights = [];
  const towers = [
    { x: 1130, w: 58, h: 190, roof: 'cone' },
    { x: 1250, w: 74, h: 250, roof: 'crenel' },
    { x: 1360, w: 160, h: 330, roof: 'crenel' },
    { x: 1470, w: 40, h: 420, roof: 'cone' },
    { x: 1560, w: 66, h: 240, roof: 'cone' },
    { x: 1660, w: 54, h: 170, roof: 'cone' },
  ].map((t) => tower(rnd, { ...t, ground }, lights)).join('');
  const merlons = Array.from({ length: 34 }, (_, k) => `<rect x="${1140 + k * 16}" y="582" width="9" height="14"/>`).join('');
  const crag = `M960,${H} L1010,930 1040,900 1070,820 1100,790 1110,${ground} L1720,${ground} 1735,760 1770,800 1790,870 1830,910 1880,${H}Z`;
  return `<defs>
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#04030a"/><stop offset=".5" stop-color="#120b20"/><stop offset=".72" stop-color="#241530"/><stop offset=".86" stop-color="#34192a"/><stop offset="1" stop-color="#0d0c0b"/></linearGradient>
<radialGradient id="halo"><stop offset="0" stop-color="#d8d0f0" stop-opacity=".35"/><stop offset=".35" stop-color="#8a78b8" stop-opacity=".12"/><stop offset="1" stop-color="#8a78b8" stop-opacity="0"/></radialGradient>
<radialGradient id="moon" cx="40%" cy="38%" r="65%"><stop offset="0" stop-color="#fbf4dc"/><stop offset="1" stop-color="#cfc3a2"/></radialGradient>
<linearGradient id="fade" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0d0c0b" stop-opacity="0"/><stop offset="1" stop-color="#0d0c0b"/></linearGradient>
<radialGradient id="warm"><stop offset="0" stop-color="#c4524a" stop-opacity=".22"/><stop offset="1" stop-color="#c4524a" stop-opacity="0"/></radialGradient>
<filter id="soft" x="-30%" y="-150%" width="160%" height="400%"><feGaussianBlur stdDeviation="26"/></filter>
<filter id="lit" x="-200%" y="-200%" width="500%" height="500%"><feGaussianBlur stdDeviation="5"/></filter>
</defs>
<rect width="${W}" height="${H}" fill="url(#sky)"/>
<g fill="#e9e4ff">${stars}</g>
<circle cx="1500" cy="240" r="360" fill="url(#halo)"/>
<circle cx="1500" cy="240" r="64" fill="url(#moon)"/>
<g fill="#b9ad8c" opacity=".35"><circle cx="1482" cy="228" r="11"/><circle cx="1516" cy="262" r="7"/><circle cx="1512" cy="218" r="5"/></g>
<g fill="#241a36" opacity=".75" filter="url(#soft)">${clouds}</g>
<path d="${ridge(rnd, { y: 660, swing: 120, step: 70, width: W, height: H })}" fill="#1b1226"/>
<ellipse cx="1420" cy="720" rx="520" ry="200" fill="url(#warm)"/>
<path d="${ridge(rnd, { y: 800, swing: 60, step: 90, width: W, height: H })}" fill="#130d1c"/>
<g fill="#0b0812">
<path d="${crag}"/>
<rect x="1140" y="596" width="540" height="${ground - 596}"/>${merlons}${towers}
</g>
<g fill="#ffb55e" filter="url(#lit)" opacity=".9">${lights.join('')}</g>
<g fill="#ffd08a">${lights.join('')}</g>
<path d="${ridge(rnd, { y: 930, swing: 30, step: 80, width: W, height: H })}" fill="#0a0810"/>
<g fill="#6b5a8e" opacity=".16" filter="url(#soft)"><ellipse cx="500" cy="880" rx="700" ry="40"/><ellipse cx="1500" cy="900" rx="600" ry="36"/></g>
<rect y="760" width="${W}" height="${H - 760}" fill="url(#fade)"/>`;
}

/** The touch icon: the emblem on an opaque square, since the phone rounds its corners itself. */
function touchIcon() {
  return `<defs><radialGradient id="dusk" cx="50%" cy="45%" r="70%"><stop offset="0" stop-color="#1c1226"/><stop offset="1" stop-color="#0d0c0b"/></radialGradient></defs>
<rect width="512" height="512" fill="url(#dusk)"/><g transform="translate(36 36) scale(.859375)">${emblem(true)}</g>`;
}

const folder = process.argv[2];
writeFileSync(join(folder, 'emblem.svg'), svg(512, 512, emblem(true)));
writeFileSync(join(folder, 'favicon.svg'), svg(512, 512, emblem(false)).replace(/\n(?!$)/g, ''));
writeFileSync(join(folder, 'touch-icon.svg'), svg(512, 512, touchIcon()));
writeFileSync(join(folder, 'frame.svg'), svg(512, 512, frame()));
writeFileSync(join(folder, 'castle.svg'), svg(1920, 1080, castle()));
