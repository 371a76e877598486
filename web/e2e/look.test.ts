import { readdirSync, readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { baseURL, boxesOverlap, newContext, openPage } from './fixture';

let page: Page;

/** Local mode shows the table by itself once the page has started. */
async function showTable(target: Page): Promise<void> {
  await target.waitForFunction(() => document.getElementById('app')?.hidden === false);
}

const display = (selector: string) =>
  page.evaluate((s) => getComputedStyle(document.querySelector(s) as Element).display, selector);
const appVar = (name: string) =>
  page.evaluate((n) => getComputedStyle(document.getElementById('app') as Element).getPropertyValue(n).trim(), name);
const box = async (selector: string) => (await page.locator(selector).boundingBox())!;

beforeAll(async () => {
  page = await openPage('/?local=1');
  await showTable(page);
});

describe('themes', () => {
  const THEME_VALUES = [
    ['fantasy', 'rgb(13, 12, 11)', '#f0d79a', '14px', 'IM Fell English SC'],
    ['scifi', 'rgb(7, 11, 18)', '#9eeefb', '6px', 'Orbitron'],
    ['horror', 'rgb(10, 7, 7)', '#f1e6cf', '3px', 'UnifrakturMaguntia'],
    ['dread', 'rgb(8, 7, 8)', '#ff8a78', '4px', 'Grenze Gotisch'],
    ['neutral', 'rgb(15, 17, 20)', '#c2d0ff', '10px', 'Inter'],
    ['pirate', 'rgb(7, 18, 26)', '#f2cd7a', '12px', 'Pirata One'],
    ['nordic', 'rgb(10, 14, 19)', '#e1f3ff', '8px', 'Cinzel'],
    ['cyber', 'rgb(8, 6, 13)', '#ff8bed', '4px', 'Audiowide'],
    ['sylvan', 'rgb(10, 15, 11)', '#ecf5b4', '18px', 'Cormorant Garamond'],
    ['steam', 'rgb(15, 11, 7)', '#f2b878', '6px', 'Rye'],
    ['wasteland', 'rgb(13, 12, 9)', '#e8c95a', '3px', 'Black Ops One'],
    ['ocean', 'rgb(13, 12, 11)', '#f0d79a', '14px', 'IM Fell English SC'],
  ] as const;

  it.each(THEME_VALUES)('%s paints the page and loads its bundled title face', async (theme, bg, goldHi, radius, titleFace) => {
    const seen = await page.evaluate(async (key) => {
      document.body.dataset.theme = key;
      const body = getComputedStyle(document.body);
      const title = getComputedStyle(document.getElementById('campTitle') as Element);
      const family = title.fontFamily.split(',')[0].replace(/["']/g, '').trim();
      const faces = await document.fonts.load(`16px "${family}"`);
      return {
        bg: body.backgroundColor,
        goldHi: body.getPropertyValue('--gold-hi').trim(),
        radius: getComputedStyle(document.getElementById('side') as Element).borderTopLeftRadius,
        family,
        loaded: faces.length > 0,
      };
    }, theme);
    expect(seen).toEqual({ bg, goldHi, radius, family: titleFace, loaded: true });
  });

  it('writes the larger text size and lining figures where a theme asks for them', async () => {
    const seen = await page.evaluate(() => {
      document.body.dataset.theme = 'dread';
      const input = getComputedStyle(document.getElementById('chatInput') as Element);
      return { size: getComputedStyle(document.body).fontSize, nums: input.fontVariantNumeric };
    });
    expect(seen).toEqual({ size: '16px', nums: 'lining-nums' });
    await page.evaluate(() => delete document.body.dataset.theme);
  });
});

describe('bundled fonts', () => {
  it('stay out of the stylesheet, each a file of the build', () => {
    const css = readdirSync('dist/assets').filter((name) => name.endsWith('.css'));
    expect(css).toHaveLength(1);
    const text = readFileSync(`dist/assets/${css[0]}`, 'utf8');
    expect(text).not.toMatch(/data:font|data:application\/font|\.woff\)/);
    const files = [...text.matchAll(/url\(([^)]*\.woff2)\)/g)].map((m) => m[1].replace(/^["']?\/?/, '').replace(/["']$/, ''));
    expect(files.length).toBeGreaterThanOrEqual(36);
    expect(files.filter((file) => !readdirSync('dist/assets').includes(file.replace(/^assets\//, '')))).toEqual([]);
  });

  it('are fetched only once a theme shows text in them', async () => {
    const context = await newContext();
    const fresh = await context.newPage();
    const fetched: string[] = [];
    const images: string[] = [];
    fresh.on('requestfinished', (request) => {
      if (request.url().endsWith('.woff2')) fetched.push(request.url().replace(/.*\/assets\//, '').replace(/-latin.*/, ''));
      if (request.url().endsWith('.png')) images.push(new URL(request.url()).pathname);
    });
    await fresh.goto(baseURL() + '/?local=1');
    await showTable(fresh);
    await fresh.evaluate(() => document.fonts.ready);
    expect(fetched.sort()).toEqual(['alegreya-sans', 'alegreya-sans', 'alegreya-sans', 'im-fell-english', 'im-fell-english-sc']);
    // Nor the logos of the hidden boot and landing screens: at most the tab's icon, and the frame
    // the board's tokens wear by default.
    expect(images.filter((path) => path !== '/logo-64.png' && path !== '/cadres/base.png')).toEqual([]);
    expect(images.length).toBeLessThanOrEqual(2);

    fetched.length = 0;
    const scifi = await fresh.evaluate(async () => {
      document.body.dataset.theme = 'scifi';
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      await document.fonts.ready;
      return ['500 16px Orbitron', '500 16px Rajdhani', '16px "Share Tech Mono"'].map((face) => document.fonts.check(face));
    });
    expect(scifi).toEqual([true, true, true]);
    expect(new Set(fetched)).toEqual(new Set(['orbitron', 'rajdhani', 'share-tech-mono']));
  });
});

describe('role classes', () => {
  async function withRole<T>(roles: string[], read: () => Promise<T>): Promise<T> {
    await page.evaluate((r) => {
      document.body.classList.remove('role-local', 'role-gm', 'role-player', 'role-spectator');
      document.body.classList.add(...r);
    }, roles);
    try {
      return await read();
    } finally {
      await page.evaluate(() => {
        document.body.classList.remove('role-gm', 'role-player', 'role-spectator');
        document.body.classList.add('role-local');
      });
    }
  }

  it('hides the game master tools from a player, whatever display rule comes later', async () => {
    await page.evaluate(() => {
      for (const id of ['undoBtn', 'editBtn']) (document.getElementById(id) as HTMLElement).style.display = 'flex';
    });
    const seen = await withRole(['role-player'], async () => ({
      undo: await display('#undoBtn'),
      edit: await display('#editBtn'),
      fog: await display('#fogBtn'),
      cone: await display('[data-pt="cone"]'),
      ruler: await display('[data-pt="ruler"]'),
      select: await display('[data-pt="select"]'),
      effects: await display('#vfxBtn'),
      sep: await display('#ptools .sep'),
      layer: await display('.layerbtn'),
      mapAdd: await display('#rtools .mapadd'),
      segPointer: await page.evaluate(() => getComputedStyle(document.querySelector('.seg') as Element).pointerEvents),
    }));
    expect(seen).toEqual({
      undo: 'none', edit: 'none', fog: 'none', cone: 'none', ruler: 'flex', select: 'flex', effects: 'flex',
      sep: 'none', layer: 'none', mapAdd: 'none', segPointer: 'none',
    });
    await page.evaluate(() => {
      for (const id of ['undoBtn', 'editBtn']) (document.getElementById(id) as HTMLElement).style.display = '';
    });
    expect(await display('#undoBtn')).toBe('flex');
  });

  it('shows online-only controls inline to online roles only, and never when hidden', async () => {
    await page.evaluate(() => {
      document.getElementById('headFold')?.insertAdjacentHTML(
        'beforeend',
        '<span class="onlineonly" id="probeOnline" style="display:block">x</span><span class="onlineonly" id="probeHidden" hidden>y</span>',
      );
    });
    expect(await display('#probeOnline')).toBe('none');
    expect(await withRole(['role-gm'], () => display('#probeOnline'))).toBe('inline');
    expect(await withRole(['role-player'], () => display('#probeOnline'))).toBe('inline');
    expect(await withRole(['role-gm'], () => display('#probeHidden'))).toBe('none');
    await page.evaluate(() => document.querySelectorAll('.onlineonly').forEach((e) => e.remove()));
  });

  it('leaves a spectator the board and the chat feed, with the read-only capsule', async () => {
    const seen = await withRole(['role-player', 'role-spectator'], async () => ({
      composer: await display('.composer'),
      dice: await display('#diceBar'),
      tools: await display('#rtools'),
      seg: await display('.seg'),
      feed: await display('#feed'),
      capsule: await page.evaluate(() => getComputedStyle(document.querySelector('.panel.chat') as Element, '::before').content),
    }));
    expect(seen).toEqual({
      composer: 'none', dice: 'none', tools: 'none', seg: 'none', feed: 'flex',
      capsule: '"Mode spectateur · lecture seule"',
    });
  });
});

describe('columns', () => {
  async function dragHandle(selector: string, dx: number): Promise<void> {
    const handle = await box(selector);
    const x = handle.x + handle.width / 2;
    const y = handle.y + handle.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + dx / 2, y);
    await page.mouse.move(x + dx, y);
    await page.mouse.up();
  }

  it('stops the chat at 260 px and at the room the board needs, and stores the width', async () => {
    await dragHandle('#chatSize', -600);
    expect((await box('.panel.chat')).width).toBe(260);
    await dragHandle('#chatSize', 900);
    // 1440 − 360 (side) − 420 (board) = 660.
    expect((await box('.panel.chat')).width).toBe(660);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tb-cols') ?? '{}'))).toEqual({ c: 660, s: 360 });
    expect(await appVar('--lw')).toBe('672px');
    expect(await page.evaluate(() => document.getElementById('app')?.classList.contains('narrowmap'))).toBe(true);
  });

  it('stands each handle 6 px off its column, between the column and its fold button', async () => {
    const chat = await box('.panel.chat');
    const side = await box('.panel.side');
    const chatSize = await box('#chatSize');
    const sideSize = await box('#sideSize');
    expect([chatSize.x - (chat.x + chat.width), side.x - (sideSize.x + sideSize.width), chatSize.width]).toEqual([6, 6, 12]);
    expect((await box('#chatFold')).x).toBe(chatSize.x + chatSize.width);
  });

  it('gives a column its default width back on a double click', async () => {
    await page.dblclick('#chatSize');
    expect((await box('.panel.chat')).width).toBe(340);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tb-cols') ?? '{}'))).toEqual({ c: 340, s: 360 });
  });

  it('slides a folded column away, keeps its fold button at the edge and narrows the inset', async () => {
    await page.click('#sideFold');
    // The column and its button slide: their places are read once the slide has ended.
    await expect.poll(async () => (await box('.panel.side')).x).toBeGreaterThanOrEqual(1440);
    await expect.poll(async () => {
      const fold = await box('#sideFold');
      return fold.x + fold.width;
    }).toBe(1440 - 4);
    expect(await appVar('--rw')).toBe('30px');
    expect(await display('#sideSize')).toBe('none');
    await page.click('#sideFold');
    expect(await appVar('--rw')).toBe('372px');
    // Back in place before the next measures.
    await expect.poll(async () => {
      const side = await box('.panel.side');
      return Math.round(side.x + side.width);
    }).toBe(1440 - 12);
  });

  it('keeps the tool bars, the dice bar and the columns apart', async () => {
    // Seven wide dice make the bar wrap; the real dice are put back for the tests that follow,
    // which place things against the bar as the page opens.
    const dice = await page.evaluate(() => {
      const buttons = document.getElementById('diceBtns') as HTMLElement;
      const real = buttons.innerHTML;
      buttons.innerHTML = '<button>d20</button>'.repeat(7);
      return real;
    });
    const regions = ['.panel.chat', '.panel.side', '#ptools', '#rtools', '#diceBar', '.seg', '#chatFold', '#sideFold'];
    const boxes = await Promise.all(regions.map(box));
    await page.evaluate((real) => ((document.getElementById('diceBtns') as HTMLElement).innerHTML = real), dice);
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        expect(boxesOverlap(boxes[i], boxes[j]), `${regions[i]} overlaps ${regions[j]}`).toBe(false);
      }
    }
  });
});

describe('folded tool bars', () => {
  it.each([
    ['#diceBar', 'Afficher les dés', 'Replier les dés'],
    ['#ptools', 'Afficher ces outils', 'Replier ces outils'],
  ])('%s keeps only its fold button while folded', async (bar, foldedTitle, shownTitle) => {
    await page.click(`${bar} > [data-fold]`);
    const folded = await page.evaluate((s) => {
      const element = document.querySelector(s) as HTMLElement;
      const shown = [...element.children].filter((child) => getComputedStyle(child).display !== 'none');
      return { shown: shown.map((child) => child.getAttribute('data-fold')), title: element.querySelector('[data-fold]')?.getAttribute('title') };
    }, bar);
    expect(folded).toEqual({ shown: [bar.slice(1)], title: foldedTitle });
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tb-fold') ?? '{}'))).toMatchObject({ [bar.slice(1)]: true });
    if (bar === '#diceBar') {
      // The folded dice bar moves next to the side column.
      await expect.poll(async () => {
        const dice = await box('#diceBar');
        return Math.round(dice.x + dice.width);
      }).toBe(1440 - 372 - 46);
    }
    await page.click(`${bar} > [data-fold]`);
    expect(await page.getAttribute(`${bar} > [data-fold]`, 'title')).toBe(shownTitle);
  });
});

describe('stacking and the toast', () => {
  it.each([
    ['#scenesPanel', '3'], ['#prepBar', '4'], ['#vfxPanel', '4'], ['.panel.chat', '5'], ['.panel.side', '5'],
    ['#noteEdit', '5'], ['#targetChip', '5'], ['#toast', '6'], ['#chatFold', '6'], ['#sideSize', '6'],
    ['#groupPop', '8'], ['#turnNote', '6'], ['#poolBox', '8'], ['#macroPop', '8'], ['#sheetWin', '7'],
    ['#sheetDock', '7'], ['#tokMenu', '9'], ['#helpModal', '40'], ['#cropWrap', '40'], ['#lobbyScreen', '50'],
    ['#authScreen', '50'], ['#gmSet', '70'], ['#handout', '80'], ['#confirmBox', '90'], ['#sceneTrans', '90'],
    ['#screenExit', '90'], ['#appBoot', '2147483647'],
  ])('%s stands at level %s', async (selector, level) => {
    expect(await page.evaluate((s) => getComputedStyle(document.querySelector(s) as Element).zIndex, selector)).toBe(level);
  });

  it('puts the chat message menu above every dialog', async () => {
    const level = await page.evaluate(() => {
      const menu = document.body.appendChild(document.createElement('div'));
      menu.className = 'chatmenu';
      const z = getComputedStyle(menu).zIndex;
      menu.remove();
      return z;
    });
    expect(level).toBe('120');
  });

  it('floats the toast 118 px above the bottom of the board, in bold gold 13 px, letting clicks through', async () => {
    await page.evaluate(() => {
      const toast = document.getElementById('toast') as HTMLElement;
      toast.textContent = 'Annulé';
      toast.hidden = false;
    });
    const toast = await box('#toast');
    const board = await box('.mapwrap');
    const look = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('toast') as Element);
      return { weight: style.fontWeight, size: style.fontSize, color: style.color, pointer: style.pointerEvents };
    });
    expect(Math.round(board.y + board.height - (toast.y + toast.height))).toBe(118);
    // Centred in the free part of the board: 352 px of chat on the left, 372 px of side column on the right.
    expect(Math.round(toast.x + toast.width / 2)).toBe(Math.round(352 + (1440 - 352 - 372) / 2));
    expect(look).toEqual({ weight: '700', size: '13px', color: 'rgb(240, 215, 154)', pointer: 'none' });
    await page.evaluate(() => ((document.getElementById('toast') as HTMLElement).hidden = true));
  });
});

describe('screen mode', () => {
  it('shows the board alone until Escape, except an Escape that closes a handout', async () => {
    await page.click('#screenBtn');
    expect(await page.evaluate(() => document.body.classList.contains('screen-mode'))).toBe(true);
    expect(await display('.panel.chat')).toBe('none');
    expect(await display('#rtools')).toBe('none');
    expect(await display('#screenExit')).not.toBe('none');
    expect(await appVar('--lw')).toBe('0px');
    expect((await box('#cv')).width).toBe(1440);
    expect(await page.textContent('#toast')).toBe('Mode écran de table · Échap pour quitter');

    await page.mouse.move(700, 400);
    await page.mouse.move(720, 420);
    expect(await page.evaluate(() => document.body.classList.contains('screen-pointer'))).toBe(true);

    await page.evaluate(() => ((document.getElementById('handout') as HTMLElement).hidden = false));
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => document.body.classList.contains('screen-mode'))).toBe(true);
    await page.evaluate(() => ((document.getElementById('handout') as HTMLElement).hidden = true));

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.body.classList.contains('screen-mode'));
    expect(await display('#screenExit')).toBe('none');
    expect(await display('.panel.chat')).toBe('flex');
    expect(await appVar('--lw')).toBe('352px');
  });

  it('leaves by the exit button as well', async () => {
    await page.click('#screenBtn');
    await page.mouse.move(100, 100);
    await page.click('#screenExit');
    expect(await page.evaluate(() => document.body.classList.contains('screen-mode'))).toBe(false);
  });
});

describe('undo shortcuts in the page', () => {
  it('answers Ctrl+Z on the table, but leaves it to the chat line while typing there', async () => {
    await page.evaluate(() => ((document.getElementById('toast') as HTMLElement).hidden = true));
    expect(await page.getAttribute('#undoBtn', 'aria-disabled')).toBe('true');
    await page.click('#chatInput');
    await page.keyboard.type('salut');
    await page.keyboard.press('Control+z');
    expect(await page.inputValue('#chatInput')).toBe('');
    expect(await display('#toast')).toBe('none');

    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.keyboard.press('Control+z');
    expect(await page.textContent('#toast')).toBe('Rien à annuler');
    await page.keyboard.press('Control+y');
    expect(await page.textContent('#toast')).toBe('Rien à rétablir');
  });
});

describe('narrow layout', () => {
  it('stacks the board, the side column and the chat in a scrolling page, at 960 px', async () => {
    const narrow = await openPage('/?local=1', { viewport: { width: 960, height: 800 } });
    await showTable(narrow);
    const boxes = await Promise.all(['.mapwrap', '.panel.side', '.panel.chat'].map(async (s) => (await narrow.locator(s).boundingBox())!));
    const [board, side, chat] = boxes;
    expect(Math.round(board.height)).toBe(Math.round(800 * 0.64));
    expect(side.y).toBeGreaterThanOrEqual(board.y + board.height);
    expect(chat.y).toBeGreaterThanOrEqual(side.y + side.height);
    expect(Math.round(chat.height)).toBe(Math.round(800 * 0.72));
    const hidden = await narrow.evaluate(() =>
      ['#chatFold', '#sideFold', '#chatSize', '#hint'].map((s) => getComputedStyle(document.querySelector(s) as Element).display),
    );
    expect(hidden).toEqual(['none', 'none', 'none', 'none']);
    expect(await narrow.evaluate(() => document.scrollingElement!.scrollHeight > innerHeight)).toBe(true);
  });

  it('reads an unreadable stored width as the default', async () => {
    const stored = await openPage('/?local=1', { viewport: { width: 1440, height: 900 } });
    await stored.evaluate(() => localStorage.setItem('tb-cols', '{"c":"large","s":410}'));
    await stored.reload();
    await showTable(stored);
    expect((await stored.locator('.panel.chat').boundingBox())!.width).toBe(340);
    expect((await stored.locator('.panel.side').boundingBox())!.width).toBe(410);
  });
});

describe('reduced motion', () => {
  it('switches every transition off when the user asks for less motion', async () => {
    const calm = await openPage('/?local=1', { reducedMotion: 'reduce' });
    await showTable(calm);
    const durations = await calm.evaluate(() =>
      ['.panel.chat', '#ptools', '#screenExit', '#chatFold'].map((s) => getComputedStyle(document.querySelector(s) as Element).transitionDuration),
    );
    expect(durations).toEqual(['0s', '0s', '0s', '0s']);
  });
});
