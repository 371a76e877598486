// Times the side column and the combat bar on the built page in headless Chromium: the demo
// table plus 60 tokens with full sheets on the board, 40 in the reserve sorted into 5 folders, a
// sheet open and a combat of 30 entries. Reports the mean and 95th percentile of `renderSide`,
// of one keystroke in a sheet field (the value set, the combat bar, `doSave`), and of
// `renderCombatBar`. Each run changes what it draws, so the markup guard never skips the work.
// Run after `npx vite build`: node bench/party.mjs
import { withLocalTable } from './local-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(200, 3);
const WARM_UP = sized(20, 1);

await withLocalTable(async (page) => {
  await page.waitForTimeout(500);

  const result = await page.evaluate(({ runs, warmUp }) => {
    const { state, ui, routines } = window.__tbTest;
    const skills = ['acrobaties', 'arcanes', 'athletisme', 'discretion', 'histoire', 'perception', 'persuasion', 'survie'];
    const sheet = (i) => ({
      cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], sub: 'Champion', level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 14, speed: 9,
      stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 }, saves: { for: true, con: true },
      skills: Object.fromEntries(skills.map((k, n) => [k, n % 3])),
      attacks: [{ name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' }, { name: 'Arc', stat: 'dex', hit: 0, dmg: '1d6', dbonus: 0, type: 'perforant' }],
      coins: { po: 12 }, feats: 'Second souffle.\nAction supplémentaire.', inv: 'Cotte de mailles.', notes: 'Ancien garde.',
    });
    const token = (i, x, y) => ({
      id: state.nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 9, thp: i % 5, init: 2, vision: 18,
      hidden: i % 10 === 0, pj: i % 3 === 0, conds: i % 4 === 0 ? ['empoisonne'] : [], sheet: sheet(i),
    });
    for (let i = 0; i < 60; i++) state.tokens.push(token(i, i % 12, 10 + Math.floor(i / 12)));
    state.folders = Array.from({ length: 5 }, (_, f) => ({ id: `fbench${f}`, name: `Dossier ${f + 1}` }));
    state.roster = Array.from({ length: 40 }, (_, i) => ({ ...token(100 + i, 0, 0), ...(i < 30 ? { folder: `fbench${i % 5}` } : {}) }));
    state.order = state.tokens.slice(0, 30).map((t, i) => ({ id: t.id, v: 30 - i }));
    state.turn = 4;
    state.round = 2;
    const open = state.tokens[6];
    ui.sheetTokenId = open.id;
    ui.sideTab = 'group';

    const time = (step) => {
      const samples = [];
      for (let i = 0; i < warmUp + runs; i++) {
        const t0 = performance.now();
        step(i);
        const dt = performance.now() - t0;
        if (i >= warmUp) samples.push(dt);
      }
      samples.sort((a, b) => a - b);
      const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
      return { mean: +mean.toFixed(3), p95: +samples[Math.floor(samples.length * 0.95)].toFixed(3) };
    };
    const side = time((i) => {
      state.tokens[i % 60].hp = 7 - (i % 3);
      routines.renderSide();
    });
    const keystroke = time((i) => {
      open.name = `Créature ${i}`;
      routines.renderCombatBar();
      routines.doSave();
    });
    const bar = time((i) => {
      state.turn = i % 30;
      routines.renderCombatBar();
    });
    return { side, keystroke, bar, sideNodes: document.querySelectorAll('#side *').length, barButtons: document.querySelectorAll('#initList .ord').length };
  }, { runs: RUNS, warmUp: WARM_UP });

  console.log(`renderSide (Groupe tab, ${result.sideNodes} elements): mean ${result.side.mean} ms, p95 ${result.side.p95} ms`);
  console.log(`keystroke in a sheet field (set, combat bar, doSave): mean ${result.keystroke.mean} ms, p95 ${result.keystroke.p95} ms`);
  console.log(`renderCombatBar (${result.barButtons} buttons): mean ${result.bar.mean} ms, p95 ${result.bar.p95} ms`);
}, { seam: true });
