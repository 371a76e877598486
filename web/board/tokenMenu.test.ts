import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { tokenEffectChipsHtml } from '../effects/tokenEffects';
import { tokenMenuHtml } from './tokenMenu';
import { clearTargets, toggleTarget } from './targets';

function tok(extra: Partial<Token> = {}): Token {
  return { id: 1, name: 'Rat', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

function entries(token: Token): (string | undefined)[] {
  const div = document.createElement('div');
  div.innerHTML = tokenMenuHtml(token);
  return [...div.querySelectorAll<HTMLElement>('[data-tm], .tmfx, .tmlayers')].map((el) => el.dataset.tm ?? el.className);
}

beforeEach(() => {
  declareAllFallbacks();
  document.body.innerHTML = '<div id="targetChip"></div>';
  mergeIntoTable(state, initialTableState());
  session.currentUser = { id: 'u1', email: '', name: 'Lou' };
  session.spectator = false;
  clearTargets();
});

describe('token menu entries', () => {
  it.each([
    ['the game master', 'gm', false, tok(), ['target', 'sheet', 'hide', 'ghost', 'dead', 'tmfx', 'tmlayers', 'pj', 'dup']],
    ['the local player', 'local', false, tok(), ['target', 'sheet', 'hide', 'ghost', 'dead', 'tmfx', 'tmlayers', 'pj', 'dup']],
    ['a player on his own token', 'player', false, tok({ owner: 'u1' }), ['target', 'sheet', 'ghost', 'dead', 'tmfx', 'stow']],
    ['a co-owner', 'player', false, tok({ owner: 'u2', co: ['u1'] }), ['target', 'sheet', 'ghost', 'dead', 'tmfx', 'stow']],
    ['a player on another’s token', 'player', false, tok({ owner: 'u2' }), ['target']],
    ['a spectator', 'player', true, tok({ owner: 'u1' }), ['target', 'sheet', 'ghost', 'dead', 'tmfx']],
  ] as const)('for %s', (_case, role, spectator, token, expected) => {
    session.role = role;
    session.spectator = spectator;
    state.tokens = [token];
    expect(entries(token)).toEqual(expected);
  });

  it('offers the reserve once it takes tokens, and names each switch by its state', () => {
    session.role = 'gm';
    provideRoutine('canStowTokens', () => true);
    provideRoutine('tokenEffectChipsHtml', tokenEffectChipsHtml);
    const token = tok({ name: 'R<a>t', hidden: true, alpha: 0.45, dead: true, pj: true, layer: 'decor', fx: ['ombre'] });
    state.tokens = [token];
    toggleTarget(token);
    const div = document.createElement('div');
    div.innerHTML = tokenMenuHtml(token);
    expect(div.querySelector('.tmh')!.textContent).toBe('R<a>t');
    expect([...div.querySelectorAll('[data-tm]')].map((b) => b.textContent)).toEqual([
      'Ne plus ciblerT',
      'Ouvrir la fiche',
      'Montrer aux joueurs',
      'Rendre opaque',
      'Ramener à la vie',
      'Passer en PNJ',
      'Poser une copieCtrl+D',
      'Ranger en réserveSuppr',
    ]);
    expect([...div.querySelectorAll('[aria-pressed="true"]')].map((b) => b.textContent)).toEqual(['Ombre', 'Décor']);
  });
});
