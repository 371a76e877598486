// What acts on one token from the board, and the fog panel, on the local table. The test seam
// hands over the table and the interface state.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Token } from '../model/token';
import type { ViewTransform } from '../model/board';
import { boardBox, openPage, waitForBoard, nextFrames, reloadWithTable, tokenCentre } from './fixture';

const STATE_KEY = 'tb-state-v4';

interface Seam {
  state: Record<string, unknown> & { tokens: Token[]; revealed: Record<string, 1>; expReset?: number };
  ui: { view: ViewTransform; playerView: boolean; selectedTokenId: number | null; fogBrushMode: unknown };
}

let page: Page;

const seam = <T>(read: (s: Seam) => T): Promise<T> =>
  page.evaluate(`(${read.toString()})(window.__tbTest)`) as Promise<T>;

const toastText = () => page.evaluate(() => document.querySelector('#toast')?.textContent ?? '');

/** Stores a table (and chat), reloads the page on it and waits for the board. */
async function openTable(table: Record<string, unknown> | null, chat: unknown[] = []): Promise<void> {
  await reloadWithTable(page, table, chat);
}

const tok = (over: Partial<Token>): Token => ({ id: 1, name: 'Aldric', color: '#2f5aa8', x: 2, y: 2, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...over });

beforeAll(async () => {
  page = await openPage('/?local=1', { reducedMotion: 'reduce' });
  await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
});

describe('token menu', () => {
  beforeEach(async () => {
    await openTable({ tokens: [tok({ id: 1, name: '<i>Ogre</i>', x: 6, y: 6, size: 2 }), tok({ id: 2, name: 'Rat', x: 2, y: 2 })], order: [], turn: -1 });
  });

  it('opens on a right click with its entries in order, focused on the first, and closes by Escape or a press outside', async () => {
    const at = await tokenCentre(page, 1);
    await page.mouse.click(at.x, at.y, { button: 'right' });
    const menu = await page.evaluate(() => {
      const m = document.querySelector<HTMLElement>('#tokMenu')!;
      return {
        hidden: m.hidden,
        head: m.querySelector('.tmh')!.innerHTML,
        actions: [...m.querySelectorAll<HTMLElement>('[data-tm]')].map((b) => b.dataset.tm),
        layers: [...m.querySelectorAll<HTMLElement>('[data-tml]')].map((b) => `${b.dataset.tml}:${b.getAttribute('aria-pressed')}`),
        chips: m.querySelectorAll('.tmfx .fxchip').length,
        focused: (document.activeElement as HTMLElement | null)?.dataset.tm,
      };
    });
    expect(menu).toEqual({
      hidden: false,
      head: '&lt;i&gt;Ogre&lt;/i&gt;',
      actions: ['target', 'sheet', 'hide', 'ghost', 'dead', 'pj', 'dup', 'store'],
      layers: ['tok:true', 'decor:false', 'gm:false'],
      chips: 8,
      focused: 'target',
    });
    expect(await seam((s) => s.ui.selectedTokenId)).toBe(1);
    await page.keyboard.press('Escape');
    expect(await page.isHidden('#tokMenu')).toBe(true);
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.mouse.click(5, 450);
    expect(await page.isHidden('#tokMenu')).toBe(true);
  });

  it('hides a token, makes it transparent, moves it to the game master’s layer and keeps effect chips open', async () => {
    const at = await tokenCentre(page, 1);
    const menuClick = async (selector: string) => {
      await page.mouse.click(at.x, at.y, { button: 'right' });
      await page.click(`#tokMenu ${selector}`);
    };
    await menuClick('[data-tm="hide"]');
    expect(await toastText()).toBe('Caché aux joueurs');
    await menuClick('[data-tm="ghost"]');
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.click('#tokMenu [data-fx="rage"]');
    expect(await page.isVisible('#tokMenu')).toBe(true);
    expect(await page.getAttribute('#tokMenu [data-fx="rage"]', 'aria-pressed')).toBe('true');
    await page.click('#tokMenu [data-tml="gm"]');
    expect(await toastText()).toBe('<i>Ogre</i> : calque du MJ (invisible des joueurs)');
    const saved = JSON.parse((await page.evaluate((k) => localStorage.getItem(k), STATE_KEY))!);
    expect(saved.tokens[0]).toMatchObject({ hidden: true, alpha: 0.45, fx: ['rage'], layer: 'gm' });
    expect(await page.evaluate(() => document.querySelector('#feed')!.textContent)).toContain('<i>Ogre</i> entre en rage !');
  });

  it('Delete stows the token and Ctrl+Z brings it back; Shift+Delete asks, then deletes it and says so', async () => {
    const at = await tokenCentre(page, 2);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('Delete');
    expect(await page.isHidden('#confirmBox')).toBe(true);
    expect(await seam((s) => s.state.tokens.map((t) => t.id))).toEqual([1]);
    expect(await toastText()).toBe('Rangé dans la réserve · Ctrl+Z pour annuler');
    await page.keyboard.press('Control+z');
    expect(await seam((s) => s.state.tokens.length)).toBe(2);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('Shift+Delete');
    expect(await page.textContent('#cTitle')).toBe('Supprimer Rat ?');
    expect(await page.textContent('#cText')).toBe(
      'Le jeton et toute sa fiche seront effacés de la table. Pour simplement le retirer de la carte en gardant sa fiche, range-le plutôt dans la réserve.',
    );
    expect(await page.textContent('#cYes')).toBe('Supprimer définitivement');
    await page.click('#cNo');
    expect(await seam((s) => s.state.tokens.length)).toBe(2);
    await page.keyboard.press('Shift+Backspace');
    await page.click('#cYes');
    expect(await seam((s) => s.state.tokens.map((t) => t.id))).toEqual([1]);
    expect(await toastText()).toBe('Supprimé · Ctrl+Z pour annuler');
    expect(await page.evaluate(() => document.querySelector('#feed')!.lastElementChild!.textContent)).toBe('Rat est supprimé.');
  });
});

describe('targets and the apply buttons', () => {
  const card = (tg: unknown[], dmg: unknown) => ({
    type: 'roll',
    t: 1_700_000_000_000,
    title: 'Hache',
    parts: [{ label: 'Attaque', total: 18, dice: [{ f: 20, v: 15, kept: true }], nat: 15, detail: '' }, { label: 'Dégâts', total: 9, dice: [], nat: null, detail: '' }],
    tg,
    dmg,
  });

  it('T targets the token under the pointer, the chip names it, × and Escape let go', async () => {
    await openTable({ tokens: [tok({ id: 1, name: 'Ogre & co', x: 6, y: 6 }), tok({ id: 2, name: 'Rat', x: 2, y: 2 })] });
    for (const id of [1, 2]) {
      const at = await tokenCentre(page, id);
      await page.mouse.move(at.x, at.y);
      await page.keyboard.press('t');
    }
    expect(await page.textContent('#targetChip')).toContain('◎ Cibles : Ogre & co, Rat');
    await page.click('#targetClear');
    expect(await page.isHidden('#targetChip')).toBe(true);
    const at = await tokenCentre(page, 2);
    await page.mouse.move(at.x, at.y);
    await page.keyboard.press('T');
    expect(await page.textContent('#targetChip')).toContain('Cible : Rat');
    await page.mouse.move(5, 450);
    await page.keyboard.press('Escape');
    expect(await page.isHidden('#targetChip')).toBe(true);
  });

  it('with many long names the chip wraps on the board between the columns and its × takes the click', async () => {
    const names = ['Bartholomew-Maximilien de la Tour', 'Sélène la Magicienne', 'Gobelin chef de guerre', 'Gobelin archer', 'Ogre des collines'];
    await openTable({ tokens: names.map((name, i) => tok({ id: i + 1, name, x: 2 + 2 * i, y: 4 })) });
    for (let id = 1; id <= names.length; id++) {
      const at = await tokenCentre(page, id);
      await page.mouse.move(at.x, at.y);
      await page.keyboard.press('t');
    }
    const box = await boardBox(page);
    const chip = (await page.locator('#targetChip').boundingBox())!;
    expect(chip.x + chip.width).toBeLessThanOrEqual(box.left + box.width - box.r);
    await page.click('#targetClear');
    expect(await page.isHidden('#targetChip')).toBe(true);
  });

  it('a roll card shows each verdict; its button takes temporary hit points first and is spent', async () => {
    const tg = [
      { id: 1, n: 'Ogre', hit: true },
      { id: 2, n: 'Rat', hit: false },
    ];
    await openTable({ tokens: [tok({ id: 1, name: 'Ogre', hp: 4, max: 10, thp: 5 }), tok({ id: 2, name: 'Rat', x: 4 })] }, [card(tg, 12), card(tg, 'NaN')]);
    const lines = await page.evaluate(() => [...document.querySelectorAll('#feed .tg')].map((l) => l.textContent));
    expect(lines).toEqual(['→ Ogre Touché −12 PV', '→ Rat Raté', '→ Ogre Touché', '→ Rat Raté']);
    await page.click('#feed [data-apply="1"]');
    expect(await page.textContent('#feed [data-apply="1"]')).toBe('Appliqué ✓');
    expect(await seam((s) => [s.state.tokens[0].hp, s.state.tokens[0].thp])).toEqual([-3, 0]);
    expect(await page.evaluate(() => document.querySelector('#feed')!.lastElementChild!.textContent)).toBe(
      'Ogre subit 12 dégâts (dont 5 sur ses PV temporaires) et s’effondre.',
    );
  });
});

describe('fog panel', () => {
  // No torches: only the character's own sight clears the fog.
  const FOGGY = { tokens: [tok({ id: 1, pj: true, vision: 3, x: 3, y: 3 })], fog: true, lights: false, grid: false, sources: [] };

  it('switches the fog, reveals and covers every cell, and makes everyone forget', async () => {
    await openTable({ ...FOGGY, fog: false });
    await page.click('#fogBtn');
    expect(await page.getAttribute('#fogBtn', 'aria-expanded')).toBe('true');
    expect(await page.textContent('#fogBody')).toContain('Active le brouillard');
    await page.click('[data-fogset="on"]');
    await page.click('[data-fogbrush="3"]');
    expect(await page.getAttribute('[data-fogbrush="3"]', 'aria-pressed')).toBe('true');
    await page.click('[data-fogall="reveal"]');
    expect(await toastText()).toBe('Toute la carte est révélée');
    // The demonstration crypt: 19 × 15 cells.
    expect(await seam((s) => Object.keys(s.state.revealed).length)).toBe(19 * 15);
    await page.click('[data-fogall="hide"]');
    expect(await seam((s) => Object.keys(s.state.revealed).length)).toBe(0);
    await page.click('#fogForget');
    expect(await seam((s) => s.state.expReset)).toBe(1);
    expect(await toastText()).toBe('Mémoire d’exploration effacée pour tout le monde');
    await page.uncheck('#fogLos');
    expect(await seam((s) => s.state.fogLOS)).toBe(false);
    await page.click('#fogClose');
    expect(await page.isHidden('#fogPanel')).toBe(true);
  });

  it('paints with the brush, Alt erases, Escape puts the brush down', async () => {
    await openTable(FOGGY);
    await page.click('#fogBtn');
    await page.click('[data-fogpaint="reveal"]');
    const at = await tokenCentre(page, 1);
    // Three cells below the token, clear of the panel and the tool bars.
    const cell = { x: at.x, y: at.y + 3 * 64 * (await seam((s) => s.ui.view.s)) };
    await page.mouse.click(cell.x, cell.y);
    expect(await seam((s) => Object.keys(s.state.revealed))).toEqual(['3,6']);
    await page.keyboard.down('Alt');
    await page.mouse.click(cell.x, cell.y);
    await page.keyboard.up('Alt');
    expect(await seam((s) => Object.keys(s.state.revealed))).toEqual([]);
    await page.keyboard.press('Escape');
    expect(await seam((s) => s.ui.fogBrushMode)).toBe(false);
    expect(await page.getAttribute('[data-fogpaint=""]', 'aria-pressed')).toBe('true');
  });

  it('a reload restores what this browser explored, and forgetting drops it', async () => {
    // Players' opacity, so that the explored grey stands out from the unexplored black.
    const darkness = (points: [number, number][]) =>
      page.evaluate(async (points) => {
        const s = (window as unknown as { __tbTest: Seam }).__tbTest;
        s.ui.playerView = true;
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const cv = document.querySelector<HTMLCanvasElement>('#cv')!;
        const k = cv.width / cv.getBoundingClientRect().width;
        const { view } = s.ui;
        return points.map(([cx, cy]) => {
          const d = cv.getContext('2d')!.getImageData(Math.round(k * (view.x + cx * 64 * view.s)), Math.round(k * (view.y + cy * 64 * view.s)), 1, 1).data;
          return d[0] + d[1] + d[2];
        });
      }, points);
    await openTable(FOGGY);
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.startsWith('tb-exp:local:')), null, { timeout: 10_000 });
    const snapshot = await page.evaluate(() => Object.entries(localStorage).find(([k]) => k.startsWith('tb-exp:'))!);
    // Away from where it looked: the place it saw is now only explored, if this browser remembers it.
    const moved = { ...FOGGY, tokens: [tok({ id: 1, pj: true, vision: 3, x: 15, y: 11 })] };
    await openTable(moved);
    const [unexplored] = await darkness([[3.5, 3.5]]);
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), snapshot);
    await page.reload();
    await waitForBoard(page);
    await nextFrames(page);
    const [explored] = await darkness([[3.5, 3.5]]);
    expect(Math.abs(explored - unexplored)).toBeGreaterThan(60);

    await page.evaluate(() => ((window as unknown as { __tbTest: Seam }).__tbTest.ui.playerView = false));
    await page.click('#fogBtn');
    await page.click('#fogForget');
    const [forgotten] = await darkness([[3.5, 3.5]]);
    expect(Math.abs(forgotten - unexplored)).toBeLessThan(15);
    expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tb-exp:')))).toEqual([]);
  });
});
