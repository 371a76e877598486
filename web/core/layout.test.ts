import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { applyFoldState, foldState, getPanelInsets, markFreshMessage, setupLayout } from './layout';

function setWidth(width: number): void {
  (window as unknown as { happyDOM: { setViewport(v: { width: number; height: number }): void } }).happyDOM.setViewport({
    width,
    height: 900,
  });
}

const badge = () => document.getElementById('chatUnread') as HTMLElement;
const click = (id: string) => document.getElementById(id)?.click();

beforeAll(() => {
  localStorage.setItem('tb-cols', '{"c":"wide","s":400}');
  document.body.innerHTML = `
    <main id="app"><div id="feed"></div>
      <div id="ptools"><button data-fold="ptools"></button></div>
      <div id="diceBar"><button data-fold="diceBar"></button></div>
      <button id="chatFold"><span id="chatUnread" hidden></span></button><button id="sideFold"></button></main>`;
  setWidth(1440);
  setupLayout();
});

beforeEach(() => {
  setWidth(1440);
  if (foldState.chat) click('chatFold');
});

describe('column widths and insets', () => {
  it('takes a readable stored width and the default for an unreadable one', () => {
    const app = document.getElementById('app') as HTMLElement;
    expect(app.style.getPropertyValue('--cw')).toBe('340px');
    expect(app.style.getPropertyValue('--sw')).toBe('400px');
  });

  it('reports the columns as insets in the wide layout and a folded chat as 30 px', () => {
    expect(getPanelInsets()).toEqual({ l: 352, r: 412 });
    click('chatFold');
    expect(getPanelInsets()).toEqual({ l: 30, r: 412 });
  });

  it('reports no insets in the narrow layout, where the columns stand below the board', () => {
    setWidth(960);
    applyFoldState();
    expect(getPanelInsets()).toEqual({ l: 0, r: 0 });
  });

  it('reports no insets while the table is hidden', () => {
    const app = document.getElementById('app') as HTMLElement;
    app.hidden = true;
    expect(getPanelInsets()).toEqual({ l: 0, r: 0 });
    app.hidden = false;
  });
});

describe('unread badge', () => {
  it('counts messages that arrive while the chat is folded, up to "9+", and clears on unfolding', () => {
    const feed = document.getElementById('feed') as HTMLElement;
    markFreshMessage(feed.appendChild(document.createElement('div')));
    expect(badge().hidden).toBe(true);
    click('chatFold');
    for (let i = 0; i < 9; i++) markFreshMessage(feed.appendChild(document.createElement('div')));
    expect(badge().hidden).toBe(false);
    expect(badge().textContent).toBe('9');
    markFreshMessage(feed.appendChild(document.createElement('div')));
    expect(badge().textContent).toBe('9+');
    expect(feed.lastElementChild?.classList.contains('fresh')).toBe(true);
    click('chatFold');
    expect(badge().hidden).toBe(true);
    click('chatFold');
    markFreshMessage(null);
    expect(badge().hidden).toBe(true);
  });
});

describe('folds', () => {
  it('folds a tool bar without the click reaching the bar, and stores it', () => {
    let reached = false;
    const bar = document.getElementById('diceBar') as HTMLElement;
    bar.addEventListener('click', () => (reached = true));
    (bar.querySelector('[data-fold]') as HTMLElement).click();
    expect(reached).toBe(false);
    expect(bar.classList.contains('folded')).toBe(true);
    expect(bar.querySelector('[data-fold]')?.getAttribute('title')).toBe('Afficher les dés');
    expect(JSON.parse(localStorage.getItem('tb-fold') ?? '{}')).toMatchObject({ diceBar: true });
  });
});
