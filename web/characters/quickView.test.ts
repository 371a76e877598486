import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from './types';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { newDndSheet } from './samples';
import { quickViewHtml, quickViewTarget, showQuickView } from './quickView';
import { customSizeLabel, sheetHeroHtml, trackingSectionHtml } from './sheetBlocks';
import { setPlayerCharacter } from './playerCharacter';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 10, init: 0, vision: 0, hidden: false, sheet: newDndSheet(), ...extra };
}

beforeEach(() => {
  declareAllFallbacks();
  session.role = 'local';
  session.currentUser = null;
  state.system = null;
  state.tokens = [];
  state.roster = [];
  ui.quickViewTokenId = null;
  ui.selectedTokenId = null;
  ui.playerView = false;
  ui.sideTab = 'fiche';
});

describe('quick view target', () => {
  it('a player sees his token on the table first, a pick until another, and the switch row with both', () => {
    session.role = 'player';
    session.currentUser = { id: 'u1', email: '', name: 'Ana' };
    const reserved = tok(1, { owner: 'u1' });
    const placed = tok(2, { co: ['u1'], owner: 'u9' });
    state.tokens = [tok(3), placed];
    state.roster = [reserved];
    expect(quickViewTarget()).toEqual({ token: placed, own: [placed, reserved] });
    showQuickView(1);
    expect(quickViewTarget().token).toBe(reserved);
    expect(quickViewHtml()).toContain('data-qpick="2" aria-pressed="false"');
  });

  it('a player without a character is told to ask the game master', () => {
    session.role = 'player';
    session.currentUser = { id: 'u1', email: '', name: 'Ana' };
    expect(quickViewHtml()).toContain('Tu n’as pas encore de personnage.');
  });

  it('the game master sees the pick, else the selection, never a hidden one in the players’ view', () => {
    const hidden = tok(4, { hidden: true });
    state.tokens = [tok(3), hidden];
    expect(quickViewHtml()).toContain('Aucun personnage sélectionné.');
    ui.selectedTokenId = 3;
    expect(quickViewTarget().token?.id).toBe(3);
    ui.quickViewTokenId = 4;
    expect(quickViewTarget().token?.id).toBe(4);
    ui.playerView = true;
    expect(quickViewTarget().token).toBeUndefined();
  });

  it('a selection changes the pick only while the Fiche tab shows', () => {
    ui.sideTab = 'group';
    showQuickView(3);
    expect(ui.quickViewTokenId).toBeNull();
  });

  it('escapes names and lists slots, abilities and actions of the token', () => {
    const sheet = { ...newDndSheet(), slots: { '2': { max: 2, used: 1 } }, abil: [{ name: '<img>', uses: 1, used: 1, rech: 'long', desc: '' }] };
    state.tokens = [tok(5, { name: '<b>x</b>', sheet })];
    ui.quickViewTokenId = 5;
    const html = quickViewHtml();
    expect(html).toContain('data-qid="5"');
    expect(html).not.toMatch(/<b>x|<img>/);
    expect(html.match(/data-slot="2"/g)).toHaveLength(2);
    expect(html).toContain('class="qabil spent"');
  });

  it('a cropped portrait shows in the quick view’s avatars and the sheet’s picture', () => {
    const img = 'data:image/webp;base64,UklGRg==';
    state.tokens = [tok(7, { img, imgSrc: img, owner: 'u1' })];
    ui.quickViewTokenId = 7;
    const page = document.createElement('div');
    page.innerHTML = quickViewHtml() + sheetHeroHtml(state.tokens[0]);
    const pictures = [...page.querySelectorAll<HTMLElement>('.av, .hero')];
    expect(pictures.length).toBeGreaterThan(1);
    for (const el of pictures) expect(el.getAttribute('style')).toMatch(/^background-image:url\("data:image\/webp.*UklGRg=="\)$/);
  });

  it('custom rules in "under" mode on a d100 show stats as values with %', () => {
    state.system = { id: 'custom', die: '1d100', mode: 'under', stats: [{ key: 'fo', label: 'Force', abbr: 'FOR' }], res: [{ key: 'pv', label: 'Vie' }] } as never;
    state.tokens = [tok(6, { sheet: { kind: 'custom', stats: { fo: 55 } } })];
    ui.quickViewTokenId = 6;
    const html = quickViewHtml();
    expect(html).toContain('<b>55%</b>');
    expect(html).toContain('Vie');
    state.system = { ...(state.system as object), mode: 'add', statBonus: 'value' } as never;
    expect(quickViewHtml()).toContain('<b>+55</b>');
  });
});

describe('tracking section', () => {
  it.each([
    [1.5, 'Personnalisée · 2,25 m'],
    [2.5, 'Personnalisée · 3,75 m'],
    [0.25, 'Personnalisée · 0,38 m'],
  ])('size %d reads %s', (size, label) => {
    expect(customSizeLabel(size)).toBe(label);
    expect(trackingSectionHtml(tok(1, { size }))).toContain(label);
  });

  it('offers the players online as owners and the others as co-owners', () => {
    session.role = 'gm';
    provideRoutine('chatMembers', () => [
      { id: 'g', name: 'MJ', role: 'gm' },
      { id: 'p1', name: '<Ana>', role: 'player' },
      { id: 'p2', name: 'Bo', role: 'player' },
    ]);
    const html = trackingSectionHtml(tok(1, { owner: 'p1', co: ['p2'] }));
    expect(html).toContain('<option value="">Personne (MJ)</option>');
    expect(html).toContain('<option value="p1" selected>&lt;Ana&gt;</option>');
    expect(html).toContain('data-coown="p2" checked');
    expect(html).not.toContain('data-coown="p1"');
  });
});

describe('player character mark', () => {
  it.each([
    ['#2f5aa8', false, '#7d2018'],
    ['#7d2018', true, '#2f5aa8'],
    ['#3a9d4f', false, '#3a9d4f'],
  ])('%s made pj=%s becomes %s', (color, pj, after) => {
    const t = tok(1, { color, pj: !pj });
    state.tokens = [t];
    setPlayerCharacter(t, pj);
    expect([t.pj, t.color]).toEqual([pj, after]);
  });
});
