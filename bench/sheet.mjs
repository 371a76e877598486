// Times the side column and the sheet window in headless Chromium on the built page: the
// demonstration table plus 60 tokens on the board and 40 in reserve in 5 folders, one full sheet
// open with every section unfolded. Reports the mean and 95th percentile of `renderSide` (the sheet
// rebuilt after a change of its token, and left as it is after another change) and of
// one keystroke in a sheet text field (the input handler, its refresh and the save), one call
// per frame. The machine's load average is printed beside them: the figures mean little on a busy one.
// Run after `npx vite build`: node bench/sheet.mjs
import { withLocalTable } from './local-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(200, 3);
const WARM_UP = sized(20, 1);

await withLocalTable(async (page) => {

  const result = await page.evaluate(async ({ runs, warmUp }) => {
    const { state, routines } = window.__tbTest;
    const skills = ['acrobaties', 'arcanes', 'athletisme', 'discretion', 'perception', 'survie'];
    const sheet = (i) => ({
      cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 12 + (i % 8), speed: 9,
      stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 },
      saves: { for: true }, skills: Object.fromEntries(skills.map((k, n) => [k, n % 3])),
      attacks: [{ name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' }],
      coins: { po: 12 }, feats: '', inv: '', notes: 'Ancien garde du port.',
      slots: { 1: { max: 4, used: 1 }, 2: { max: 3, used: 0 } },
      abil: [{ name: 'Second souffle', kind: 'cap', uses: 1, used: 0, rech: 'court', desc: 'Regagne 1d10 PV.' }],
      items: [{ name: 'Corde', qty: 1, desc: '15 m' }],
    });
    let nextId = state.nextId;
    const token = (i, x, y, folder) => ({
      id: nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 2, vision: 18, hidden: false,
      conds: i % 4 === 0 ? ['poisoned'] : [], sheet: sheet(i), ...(folder ? { folder } : {}),
    });
    state.folders = Array.from({ length: 5 }, (_, i) => ({ id: `f${i}`, name: `Dossier ${i}` }));
    for (let i = 0; i < 60; i++) state.tokens.push(token(i, i % 12, 8 + Math.floor(i / 12)));
    for (let i = 0; i < 40; i++) state.roster.push(token(i, 0, 0, `f${i % 5}`));
    state.nextId = nextId;
    const hero = state.tokens[0];
    hero.conds = ['blessed', 'concentration'];
    hero.sheet.slots = { 1: { max: 4, used: 1 }, 2: { max: 3, used: 1 }, 3: { max: 2, used: 0 } };
    hero.sheet.abil = [{ name: 'Second souffle', kind: 'cap', uses: 1, used: 0, rech: 'court', desc: 'Regagne 1d10+3 PV.' }];
    hero.sheet.items = [{ name: 'Corde', qty: 1, desc: '' }, { name: 'Torche', qty: 5, desc: '' }];
    routines.openSheet(hero.id);
    for (const summary of document.querySelectorAll('#sheetBody details.sec:not([open]) > summary')) summary.click();
    await new Promise((r) => setTimeout(r, 50));

    // One call per frame, as the page makes them: the layout a call leaves is done before the next.
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const time = async (work) => {
      for (let n = 0; n < warmUp; n++) {
        work(n);
        await frame();
      }
      const times = [];
      for (let n = 0; n < runs; n++) {
        const t0 = performance.now();
        work(n);
        times.push(performance.now() - t0);
        await frame();
      }
      times.sort((a, b) => a - b);
      return { mean: +(times.reduce((a, b) => a + b, 0) / times.length).toFixed(3), p95: +times[Math.floor(times.length * 0.95)].toFixed(3) };
    };
    // A change of the open token's hit points rebuilds the sheet; an unrelated change leaves it.
    const renderSide = await time((n) => {
      hero.hp = 10 + (n % 7);
      routines.renderSide();
    });
    const renderSideUnchanged = await time(() => routines.renderSide());
    const sections = document.querySelectorAll('#sheetBody details.sec[open]').length;
    const notes = document.querySelector('#sheetBody [data-p="sheet.notes"]');
    notes.focus();
    const keystroke = await time((n) => {
      notes.value += String.fromCharCode(97 + (n % 26));
      notes.dispatchEvent(new Event('input', { bubbles: true }));
    });
    return { tokens: state.tokens.length, reserve: state.roster.length, sections, saveCharacters: localStorage.getItem('tb-state-v4')?.length, renderSide, renderSideUnchanged, keystroke };
  }, { runs: RUNS, warmUp: WARM_UP });
  const { loadavg } = await import('node:os');
  console.log(JSON.stringify({ ...result, loadAverage: loadavg()[0].toFixed(1) }, null, 2));
}, { seam: true, fresh: true });
