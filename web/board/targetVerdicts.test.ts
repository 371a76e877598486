import { beforeEach, describe, expect, it } from 'vitest';
import type { ChatMessage } from '../model/chat';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { declareAllFallbacks } from '../fallbacks';
import { onApplyClick, targetResultsHtml } from './targetVerdicts';

const attack = (extra: Partial<ChatMessage> = {}): ChatMessage => ({
  type: 'roll',
  parts: [{ label: 'Attaque', total: 17, dice: [], nat: 12, detail: '' }],
  dmg: 7,
  ...extra,
});

const heal: Partial<ChatMessage> = { parts: [{ label: 'Soins', total: 6, dice: [], nat: null, detail: '' }], dmg: 6 };

function fragment(html: string): HTMLElement {
  const div = document.createElement('div');
  div.innerHTML = html;
  return div;
}

beforeEach(() => {
  declareAllFallbacks();
  session.role = 'gm';
});

describe('roll card verdicts', () => {
  it('gives each target its verdict, and a button unless it missed', () => {
    const html = targetResultsHtml(
      attack({
        tg: [
          { id: 1, n: 'Ogre', hit: true, crit: true },
          { id: 2, n: 'Gob"<i>', hit: false },
          { id: 3, n: 'Rat', hit: null },
        ],
      }),
    );
    const root = fragment(html);
    const lines = [...root.querySelectorAll('.tg')];
    expect(lines.map((l) => l.className)).toEqual(['tg hit', 'tg miss', 'tg']);
    expect(lines.map((l) => l.querySelector('b')?.textContent ?? '')).toEqual(['Critique !', 'Raté', '']);
    expect(lines[1].querySelector('.tgn')!.textContent).toBe('Gob"<i>');
    expect(root.querySelector('i')).toBeNull();
    const buttons = [...root.querySelectorAll<HTMLButtonElement>('[data-apply]')];
    expect(buttons.map((b) => [b.dataset.apply, b.dataset.amt, b.textContent, b.title])).toEqual([
      ['1', '-7', '−7 PV', 'Retirer 7 PV à Ogre'],
      ['3', '-7', '−7 PV', 'Retirer 7 PV à Rat'],
    ]);
    expect(buttons[0].className).toBe('btn ghost sm apply danger');
  });

  it('a healing offers to give back, to the selection when there is no target', () => {
    const root = fragment(targetResultsHtml(attack(heal)));
    const button = root.querySelector<HTMLButtonElement>('[data-apply]')!;
    expect(root.textContent).toContain('Aucune cible');
    expect([button.dataset.apply, button.dataset.amt, button.textContent, button.title]).toEqual([
      'sel',
      '6',
      '+6 PV à la sélection',
      'Appliquer au jeton sélectionné sur la carte',
    ]);
    expect(button.classList.contains('good')).toBe(true);
  });

  it.each([
    ['damage', {}, '0', '−0 PV à la sélection'],
    ['healing', heal, '0', '+0 PV à la sélection'],
  ] as const)('a %s total below 0 offers 0, never the opposite change', (_case, extra, amt, text) => {
    const button = fragment(targetResultsHtml(attack({ ...extra, dmg: -2 }))).querySelector<HTMLButtonElement>('[data-apply]')!;
    expect([button.dataset.amt, button.textContent]).toEqual([amt, text]);
  });

  it.each([
    ['a player', 'player', 7],
    ['damage that is text', 'gm', '7' as unknown as number],
    ['damage that is not finite', 'gm', Infinity],
    ['no damage', 'gm', undefined],
  ] as const)('offers no button to %s', (_case, role, dmg) => {
    session.role = role;
    expect(targetResultsHtml(attack({ dmg }))).toBe('');
    expect(targetResultsHtml(attack({ dmg, tg: [{ id: 1, n: 'Ogre', hit: true }] }))).not.toContain('data-apply');
  });

  it('skips target entries that are not records with a numeric id', () => {
    const tg = [null, 'x', { id: '1', n: 'Faux', hit: true }, { id: 4, n: 'Vrai', hit: 'yes' }] as unknown as ChatMessage['tg'];
    const root = fragment(targetResultsHtml(attack({ tg })));
    expect([...root.querySelectorAll('.tgn')].map((n) => n.textContent)).toEqual(['Vrai']);
    expect(root.querySelector('.tg')!.className).toBe('tg');
  });
});

describe('applying from the chat', () => {
  function tok(id: number, extra: Partial<Token> = {}): Token {
    return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 10, max: 10, init: 0, vision: 0, hidden: false, ...extra };
  }

  beforeEach(() => {
    mergeIntoTable(state, initialTableState());
    state.tokens = [tok(1)];
    state.roster = [tok(9)];
    ui.selectedTokenId = null;
    document.body.innerHTML = '<div id="toast" hidden></div><div id="feed"></div>';
    document.querySelector<HTMLElement>('#feed')!.addEventListener('click', onApplyClick);
  });

  function click(apply: string, amt: string): HTMLButtonElement {
    const feed = document.querySelector('#feed')!;
    feed.innerHTML = `<button data-apply="${apply}" data-amt="${amt}">x</button>`;
    const button = feed.querySelector('button')!;
    button.click();
    return button;
  }

  it('applies to the token by id, in the reserve too, and the button is spent', () => {
    const button = click('9', '-4');
    expect(state.roster[0].hp).toBe(6);
    expect([button.disabled, button.textContent]).toEqual([true, 'Appliqué ✓']);
  });

  it('asks for a selection when none, and ignores amounts that are not numbers and players', () => {
    click('sel', '-4');
    expect(document.querySelector('#toast')!.textContent).toBe('Sélectionne d’abord un jeton sur la carte');
    ui.selectedTokenId = 1;
    click('sel', 'abc');
    expect(state.tokens[0].hp).toBe(10);
    session.role = 'player';
    click('1', '-4');
    expect(state.tokens[0].hp).toBe(10);
    session.role = 'gm';
    click('sel', '-4');
    expect(state.tokens[0].hp).toBe(6);
  });
});
