// Times the save and the publication of a large campaign in headless Chromium: 300 tokens with
// full sheets and 2,000 walls on the displayed scene, 19 other scenes of 15 tokens and 100 walls,
// 20 tokens in reserve. Reports the mean and 95th percentile of `serializeState` and of one
// publication (parse the save, `publicState` for the party's scene, JSON of it).
// Run: node bench/save.mjs
import { chromium } from 'playwright-core';
import { bundle } from './bundle.mjs';

const RUNS = 200;
const WARM_UP = 20;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ content: await bundle('bench/saveEntry.ts', 'iife') });

  const result = await page.evaluate(({ runs, warmUp }) => {
    const { normalizeTable, serializeState, publicState } = window.saveBench;
    const skills = ['acrobaties', 'arcanes', 'athletisme', 'discretion', 'dressage', 'escamotage', 'histoire', 'intimidation', 'intuition', 'investigation', 'medecine', 'nature', 'perception', 'persuasion', 'religion', 'representation', 'survie', 'tromperie'];
    let nextId = 1;
    const sheet = (i) => ({
      cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], sub: 'Champion', level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 12 + (i % 8), speed: 9,
      stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 },
      saves: { for: true, con: true },
      skills: Object.fromEntries(skills.map((k, n) => [k, n % 3])),
      attacks: [
        { name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' },
      ],
      coins: { po: 12, pa: 30 },
      feats: 'Second souffle.',
      inv: 'Cotte de mailles, bouclier.',
      notes: 'Ancien garde du port.',
    });
    const token = (i, x, y) => ({
      id: nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 2, vision: 18, hidden: i % 10 === 0,
      ...(i % 3 === 0 ? { owner: 'u' + (i % 5), pj: true } : {}),
      conds: i % 4 === 0 ? ['empoisonne'] : [], sheet: sheet(i),
    });
    const walls = (n) => Array.from({ length: n }, (_, i) => ({ id: 'w' + i, x1: i * 8, y1: (i * 13) % 900, x2: i * 8 + 64, y2: (i * 13) % 900 + 32 }));
    const sceneContent = (tokens, wallCount) => ({
      maps: [{ id: 't1', key: 'img1', kind: 'img', name: 'Carte', x: 0, y: 0, w: 2048, h: 2048, scale: 1 }],
      walls: walls(wallCount), doors: [], sources: [], marks: [], revealed: {}, tokens,
      order: tokens.slice(0, 8).map((t) => ({ id: t.id, v: 10 })), turn: 2, round: 3, ambient: 0.4, backdrop: false, fog: true,
      weather: { type: 'none', k: 0.6 }, sound: { loops: {}, tracks: [] },
    });
    const shown = sceneContent(Array.from({ length: 300 }, (_, i) => token(i, i % 30, Math.floor(i / 30))), 2000);
    const scenes = [{ id: 'sc1', name: 'Le port', pjPos: {}, view: null }];
    for (let s = 2; s <= 20; s++) {
      scenes.push({ id: 'sc' + s, name: 'Scène ' + s, pjPos: {}, view: null, ...sceneContent(Array.from({ length: 15 }, (_, i) => token(i, i, s)), 100) });
    }
    const roster = Array.from({ length: 20 }, (_, i) => token(i, 0, 0));
    const table = normalizeTable({ ...shown, scenes, scene: 'sc1', partyScene: 'sc1', roster, nextId, soundLib: { over: {}, loops: [], sfx: [] } });
    const view = { x: 10, y: 20, s: 1 };

    const time = (work) => {
      for (let n = 0; n < warmUp; n++) work();
      const times = [];
      for (let n = 0; n < runs; n++) {
        const t0 = performance.now();
        work();
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      return { mean: times.reduce((a, b) => a + b, 0) / times.length, p95: times[Math.floor(times.length * 0.95)] };
    };
    const text = serializeState(table, view);
    return {
      characters: text.length,
      publicCharacters: JSON.stringify(publicState(JSON.parse(text))).length,
      stateBytes: new TextEncoder().encode(JSON.stringify({ s: JSON.stringify(publicState(JSON.parse(text))), away: [] })).length,
      save: time(() => serializeState(table, view)),
      publication: time(() => JSON.stringify(publicState(JSON.parse(serializeState(table, view))))),
      publicationAlone: time(() => JSON.stringify(publicState(JSON.parse(text)))),
    };
  }, { runs: RUNS, warmUp: WARM_UP });

  const ms = (v) => v.toFixed(2) + ' ms';
  console.log(`save: ${result.characters} characters; projection: ${result.publicCharacters} characters; ${RUNS} runs each`);
  console.log(`one "state" event: ${result.stateBytes} bytes`);
  console.log(`serializeState: mean ${ms(result.save.mean)}, p95 ${ms(result.save.p95)}`);
  console.log(`publication (parse, publicState, JSON): mean ${ms(result.publicationAlone.mean)}, p95 ${ms(result.publicationAlone.p95)}`);
  console.log(`save then publication: mean ${ms(result.publication.mean)}, p95 ${ms(result.publication.p95)}`);
} finally {
  await browser.close();
}
