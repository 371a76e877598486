import { beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../characters/types';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { board } from './boardState';
import { chatChoices } from '../dice/feedState';
import { applyActiveLayer, selectToken, setActiveLayer } from './selection';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => {
  document.body.innerHTML = '<select id="speaker"></select><div id="toast" hidden></div>' + ['tok', 'decor', 'gm'].map((l) => `<button class="layerbtn" data-layer="${l}"></button>`).join('');
  mergeIntoTable(state, initialTableState());
  state.tokens = [tok(1), tok(2, { layer: 'gm' })];
  session.role = 'local';
  ui.playerView = false;
  ui.selectedTokenId = null;
  board.activeLayer = 'tok';
  board.selectedTokenIds.clear();
});

describe('working layer', () => {
  it.each([
    ['gm', 'Calque du MJ : invisible pour les joueurs'],
    ['decor', 'Calque du décor : sous les jetons'],
    ['tok', 'Calque des jetons'],
  ] as const)('switching to %s presses its button, empties the selection and says so', (layer, toast) => {
    board.selectedTokenIds.add(1);
    setActiveLayer(layer);
    expect(document.querySelector('#toast')!.textContent).toBe(toast);
    expect(document.querySelector(`.layerbtn[data-layer="${layer}"]`)!.getAttribute('aria-pressed')).toBe('true');
    expect(document.querySelectorAll('.layerbtn[aria-pressed="true"]')).toHaveLength(1);
    expect(board.selectedTokenIds.size).toBe(0);
  });

  it('deselects the selected token only when it is off the new layer', () => {
    ui.selectedTokenId = 2;
    setActiveLayer('gm');
    expect(ui.selectedTokenId).toBe(2);
    setActiveLayer('decor');
    expect(ui.selectedTokenId).toBeNull();
  });

  it.each([
    ['game master on the decor layer', 'local', false, 'decor', 'decor'],
    ['game master on the gm layer', 'gm', false, 'gm', 'gm'],
    ['game master on the token layer', 'gm', false, 'tok', undefined],
    ['game master previewing the players’ view', 'gm', true, 'gm', undefined],
    ['player', 'player', false, 'gm', undefined],
  ] as const)('a new item made by the %s', (_l, role, playerView, layer, expected) => {
    session.role = role;
    ui.playerView = playerView;
    board.activeLayer = layer;
    expect(applyActiveLayer({ kind: 'draw' } as { kind: string; layer?: unknown }).layer).toBe(expected);
  });
});

describe('selectToken', () => {
  it.each([
    ['the game master’s pick speaks', 'local', false, undefined, '1'],
    ['a silent pick does not', 'local', true, undefined, 'mj'],
    ['a player’s pick of a token of someone else does not', 'player', false, 'other', 'me'],
    ['a player’s own token does', 'player', false, 'u1', '1'],
  ] as const)('%s', (_l, role, silent, owner, speaker) => {
    session.role = role;
    session.currentUser = { id: 'u1', email: '', name: 'Lou' };
    state.tokens[0].owner = owner;
    chatChoices.chatSpeaker = role === 'player' ? 'me' : 'mj';
    selectToken(null);
    selectToken(1, silent);
    expect(ui.selectedTokenId).toBe(1);
    expect((document.querySelector('#speaker') as HTMLSelectElement).value).toBe(speaker);
  });
});
