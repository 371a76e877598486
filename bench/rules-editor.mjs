// Times one keystroke in the rules editor of the settings in headless Chromium on the built page:
// the template edit, every sheet of the table brought in line, the save and the side column drawn
// again, with 150 tokens on the board, 100 in reserve and 19 other scenes of 15 tokens, under
// "Mon système", one custom sheet open. Reports the mean and 95th percentile, one keystroke per
// frame, and the machine's load average beside them: the figures mean little on a busy one.
// Run after `npx vite build`: node bench/rules-editor.mjs
import { withLocalTable } from './local-table.mjs';
import { sized } from './tiny.mjs';

const RUNS = sized(200, 3);
const WARM_UP = sized(20, 1);

await withLocalTable(async (page) => {

  const result = await page.evaluate(
    async ({ runs, warmUp }) => {
      const { state, routines } = window.__tbTest;
      let nextId = state.nextId;
      const token = (i, x, y) => ({
        id: nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 2, vision: 18, hidden: false,
        conds: i % 4 === 0 ? ['poisoned'] : [],
        sheet: { kind: 'custom', fields: { arch: 'Éclaireur', orig: 'Les marais' }, stats: { phy: i % 5, agi: 2, esp: 1, soc: 0 }, skills: { athl: 1 }, res: { nrg: { v: 3, max: 5 } }, vals: { def: 12 }, coins: { pieces: 4 },
          attacks: [{ name: 'Coup', roll: '1d20+PHY', hit: 0, effect: '1d8+PHY', dbonus: 0, type: '', desc: '' }], desc: '', feats: '', inv: '', notes: 'Garde du port.' },
      });
      state.tokens.splice(0);
      for (let i = 0; i < 150; i++) state.tokens.push(token(i, i % 15, Math.floor(i / 15)));
      for (let i = 0; i < 100; i++) state.roster.push(token(i, 0, 0));
      for (let s = 0; s < 19; s++) {
        state.scenes.push({ id: `bench${s}`, name: `Scène ${s}`, pjPos: {}, view: null, tokens: Array.from({ length: 15 }, (_, i) => token(i, i, 0)), maps: [], walls: [], doors: [], sources: [], marks: [], revealed: {}, order: [] });
      }
      state.nextId = nextId;
      document.querySelector('#gmSet').hidden = false;
      document.querySelector('#setPanel').hidden = false;
      // The editor's code comes on first use, and its routines answer once it has.
      await routines.loadRulesEditor();
      await routines.setPanelMode('regles');
      await routines.renderSetPanel();
      document.querySelector('#setBody [data-sys="custom"]').click();
      routines.openSheet(state.tokens[0].id);
      await new Promise((r) => setTimeout(r, 50));

      const label = document.querySelector('#setBody [data-sp="stats.0.label"]');
      label.focus();
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const keystroke = (n) => {
        label.value = `Physique ${String.fromCharCode(97 + (n % 26))}`;
        label.dispatchEvent(new Event('input', { bubbles: true }));
      };
      for (let n = 0; n < warmUp; n++) {
        keystroke(n);
        await frame();
      }
      const times = [];
      for (let n = 0; n < runs; n++) {
        const t0 = performance.now();
        keystroke(n);
        times.push(performance.now() - t0);
        await frame();
      }
      times.sort((a, b) => a - b);
      const sheets = [...state.tokens, ...state.roster, ...state.scenes.flatMap((s) => (s.id === state.scene ? [] : s.tokens ?? []))];
      return {
        board: state.tokens.length,
        reserve: state.roster.length,
        otherScenes: state.scenes.length - 1,
        customSheets: sheets.filter((t) => t.sheet?.kind === 'custom').length,
        focusKept: document.activeElement === label,
        saveCharacters: localStorage.getItem('tb-state-v4')?.length,
        keystroke: { mean: +(times.reduce((a, b) => a + b, 0) / times.length).toFixed(3), p95: +times[Math.floor(times.length * 0.95)].toFixed(3) },
      };
    },
    { runs: RUNS, warmUp: WARM_UP },
  );
  const { loadavg } = await import('node:os');
  console.log(JSON.stringify({ ...result, goalP95Ms: 40, loadAverage: loadavg()[0].toFixed(1) }, null, 2));
}, { seam: true, fresh: true });
