import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { tokenToChange } from '../core/helpers';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { install } from './install';
import { renderShortcutBar } from './shortcutBar';
import { renderSpeakers } from './speakers';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const speakers = () => [...document.querySelectorAll<HTMLOptionElement>('#speaker option')].map((o) => o.textContent);
const shortcuts = () => [...document.querySelectorAll('#macroBar .mbtn')].map((b) => b.textContent);

beforeAll(install);

beforeEach(() => {
  document.body.innerHTML = '<select id="speaker"></select><div id="macroBar"></div>';
  mergeIntoTable(state, initialTableState());
  session.role = 'gm';
  ui.playerView = false;
  provideRoutine('renderShortcutBar', renderShortcutBar);
  state.tokens = [tok(1, { name: 'Aldric' }), tok(2)];
  state.gmMacros = [];
  renderSpeakers();
});

describe('the chat’s speakers and shortcuts follow the table', () => {
  it('a renamed token speaks under its new name', () => {
    changeTable({ tokens: [1] }, (table) => {
      tokenToChange(table, 1)!.name = 'Brune';
    });
    expect(speakers()).toEqual(['Maître du jeu', 'Brune', 'T2']);
  });

  it('a token hidden in the players’ view is no speaker there', () => {
    ui.playerView = true;
    changeTable({ tokens: [2] }, (table) => {
      tokenToChange(table, 2)!.hidden = true;
    });
    expect(speakers()).toEqual(['Maître du jeu', 'Aldric']);
  });

  it('a shortcut of the game master, a table setting, shows in the bar', () => {
    changeTable({ settings: true }, (table) => {
      table.gmMacros = [{ name: 'Perception', f: '1d20+3' }];
    });
    expect(shortcuts()).toEqual(['Perception']);
  });
});
