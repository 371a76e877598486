import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CharacterSheet, SheetAbility, Token } from './types';
import { provideRoutine } from '../core/routines';
import { declareAllFallbacks } from '../fallbacks';
import { writableTable as state, ui } from '../core/state';
import { newDndSheet } from './samples';
import { hitDieFaces, longRest, restButtonsHtml, shortRest, toggleSpellSlot } from './resources';
import { abilitiesHtml, handleAbilityClick, rechargeAbilities, toggleAbilityUse, useAbility } from './abilities';
import { handleSheetClick } from './sheetClick';
import { sheetUi } from './sheetState';
import type { ChatMessage } from '../model/chat';

// The dice land when the test says so: the throw's callback is kept instead of run.
const landings: (() => void)[] = [];
vi.mock('../dice/diceThrow', () => ({ animateDiceRoll: (_dice: unknown, done: () => void) => void landings.push(done) }));
const posted: ChatMessage[] = [];
vi.mock('../dice/chatFeed', () => ({ postChatMessage: async (m: ChatMessage) => void posted.push(m), recipientsAtRoll: () => ({}) }));

function sheet(extra: Partial<CharacterSheet> = {}): CharacterSheet {
  return { ...newDndSheet(), ...extra };
}

function tok(extra: Partial<Token> = {}): Token {
  return { id: 7, name: 'Aldric', color: '#2f5aa8', x: 0, y: 0, size: 1, hp: 3, max: 20, init: 0, vision: 0, hidden: false, sheet: sheet(), ...extra };
}

/** A token on the board: changes reach a token through the table. */
function onTable(extra: Partial<Token> = {}): Token {
  const t = tok(extra);
  state.tokens = [t];
  return t;
}

let lines: string[];
const toastText = () => document.querySelector('#toast')?.textContent;

beforeEach(() => {
  declareAllFallbacks();
  lines = [];
  landings.length = 0;
  posted.length = 0;
  document.body.innerHTML = '<div id="toast" hidden></div>';
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('postSystemLine', (html) => void lines.push(html));
  state.tokens = [];
  state.roster = [];
  state.system = null;
});

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('hit dice', () => {
  it.each([
    ['Magicienne', 6],
    ['Aventurier', 8],
    ['Rôdeur', 10],
    ['rodeur des bois', 10],
    ['Barbare', 12],
    ['Ensorceleuse', 6],
    ['', 8],
  ])('%s rolls a d%i', (cls, faces) => {
    expect(hitDieFaces({ cls })).toBe(faces);
  });

  it('shows what is left out of max(1, level)', () => {
    expect(restButtonsHtml(tok({ sheet: sheet({ cls: 'Guerrier', level: 3, hdUsed: 2 }) }))).toContain('Dés de vie : 1/3 (d10)');
    expect(restButtonsHtml(tok({ sheet: sheet({ level: 0 }) }))).toContain('Dés de vie : 1/1 (d8)');
    expect(restButtonsHtml(tok({ sheet: sheet({ level: 1, hdUsed: 4 }) }))).toContain('Dés de vie : 0/1 (d8)');
  });
});

describe('short rest', () => {
  it('spends a die at once and heals only when the dice land', async () => {
    const t = onTable({ sheet: sheet({ cls: 'Guerrier', level: 3, hdUsed: 2, stats: { ...newDndSheet().stats, con: 14 } }) });
    state.tokens = [t];
    vi.spyOn(Math, 'random').mockReturnValue(0.45); // 1d10 → 5, +2
    shortRest(t);
    vi.restoreAllMocks();
    expect((t.sheet as CharacterSheet).hdUsed).toBe(3);
    expect(t.hp).toBe(3);
    landings.splice(0).forEach((land) => land());
    await flush();
    expect(t.hp).toBe(10);
    expect(posted[0]).toMatchObject({ type: 'roll', title: 'Repos court', note: '1 dé de vie dépensé', parts: [{ label: 'PV regagnés', total: 7 }] });
  });

  it('heals nobody when the token is gone before the dice land', async () => {
    const t = onTable();
    state.tokens = [t];
    shortRest(t);
    state.tokens = [];
    landings.splice(0).forEach((land) => land());
    await flush();
    expect(t.hp).toBe(3);
    expect(posted).toHaveLength(0);
  });

  it('a constitution of 1 heals 0, never less', () => {
    const t = onTable({ sheet: sheet({ cls: 'Magicien', stats: { ...newDndSheet().stats, con: 1 } }) });
    state.tokens = [t];
    vi.spyOn(Math, 'random').mockReturnValue(0);
    shortRest(t);
    vi.restoreAllMocks();
    landings.splice(0).forEach((land) => land());
    expect(t.hp).toBe(3);
  });

  it.each([
    ['every hit die spent', { hdUsed: 1 }, { hp: 3 }, 'Plus de dé de vie : un repos long en rendra'],
    ['full hit points', {}, { hp: 20 }, 'Aldric a déjà tous ses PV'],
  ])('%s changes nothing and says so', (_case, sheetExtra, tokExtra, toast) => {
    const t = onTable({ sheet: sheet({ level: 1, ...sheetExtra }), ...tokExtra });
    const before = JSON.stringify(t);
    shortRest(t);
    expect(JSON.stringify(t)).toBe(before);
    expect(landings).toHaveLength(0);
    expect(toastText()).toBe(toast);
  });

  it('gives back the abilities that recharge on a short rest', () => {
    const abil: SheetAbility[] = [
      { name: 'Second souffle', uses: 1, used: 1, rech: 'court', desc: '' },
      { name: 'Sursaut', uses: 1, used: 1, rech: 'long', desc: '' },
    ];
    const t = onTable({ sheet: sheet({ abil }) });
    shortRest(t);
    expect(abil.map((a) => a.used)).toEqual([0, 1]);
  });
});

describe('long rest', () => {
  it.each([
    [1, 1, 0],
    [5, 4, 2],
    [4, 1, 0],
  ])('level %i with %i hit dice spent keeps %i spent', (level, hdUsed, after) => {
    const t = onTable({ sheet: sheet({ level, hdUsed, slots: { '1': { max: 2, used: 2 } } }) });
    longRest(t);
    const s = t.sheet as CharacterSheet;
    expect(s.hdUsed).toBe(after);
    expect(s.slots!['1'].used).toBe(0);
    expect(t.hp).toBe(20);
    expect(lines.at(-1)).toBe('<strong>Aldric</strong> prend un repos long : PV, emplacements de sorts et dés de vie restaurés.');
  });

  it('leaves hit points above the maximum as they are', () => {
    const t = onTable({ hp: 26 });
    longRest(t);
    expect(t.hp).toBe(26);
  });

  it('restores the gauges after the first under custom rules', () => {
    state.system = { id: 'custom', res: [{ key: 'pv', label: 'PV' }, { key: 'mana', label: 'Mana' }] } as never;
    const t = onTable({ sheet: { kind: 'custom', res: { mana: { v: 1, max: 9 } } }, thp: 4, conds: ['prone'] });
    longRest(t);
    expect((t.sheet as unknown as { res: Record<string, { v: number }> }).res.mana.v).toBe(9);
    expect(t.hp).toBe(20);
    expect(t.thp).toBe(4);
    expect(t.conds).toEqual(['prone']);
    expect(lines.at(-1)).toContain('points de vie et jauges restaurés.');
    expect(restButtonsHtml(t)).not.toContain('restShort');
  });
});

describe('spell slots and ability uses', () => {
  it.each([
    ['the last of 2', 2, 1, '(0 restant).'],
    ['the first of 3', 3, 0, '(2 restants).'],
    ['the second of 3', 3, 1, '(1 restant).'],
  ])('spending %s', (_case, max, used, tail) => {
    const t = onTable({ sheet: sheet({ slots: { '1': { max, used } } }) });
    toggleSpellSlot(t, 1, true);
    expect(lines.at(-1)).toBe(`<strong>Aldric</strong> utilise un emplacement de sort de niveau 1 ${tail}`);
  });

  it('recovers within 0 and max, and creates a missing level', () => {
    const t = onTable({ sheet: sheet({ slots: { '2': { max: 2, used: 0 } } }) });
    toggleSpellSlot(t, 2, false);
    expect((t.sheet as CharacterSheet).slots!['2'].used).toBe(0);
    toggleSpellSlot(t, 4, true);
    expect((t.sheet as CharacterSheet).slots!['4']).toEqual({ max: 0, used: 0 });
    expect(lines).toHaveLength(1);
  });

  it.each([
    ['2 of 3 left after one', 3, 0, '(2 restantes).'],
    ['the last one', 2, 1, '(0 restante).'],
  ])('ability line: %s', (_case, uses, used, tail) => {
    const t = onTable({ sheet: sheet({ abil: [{ name: 'Rage', uses, used, rech: 'long', desc: '' }] }) });
    toggleAbilityUse(t, 0, true);
    expect(lines.at(-1)).toBe(`<strong>Aldric</strong> utilise <strong>Rage</strong> ${tail}`);
  });

  it('a one-use capacity is used, refused, then usable again after a short rest', async () => {
    const abil: SheetAbility[] = [{ name: 'Second souffle', kind: 'cap', uses: 1, used: 0, rech: 'court', desc: 'Regagne 1d10+3 PV.' }];
    const t = onTable({ sheet: sheet({ abil }) });
    useAbility(t, 0);
    await flush();
    expect(posted.at(-1)).toMatchObject({ type: 'abil', title: 'Second souffle', sub: 'Capacité · 0 restante', desc: 'Regagne 1d10+3 PV.' });
    useAbility(t, 0);
    expect(posted).toHaveLength(1);
    expect(toastText()).toBe('Second souffle : plus d’utilisation (repos court)');
    rechargeAbilities(t, 'court');
    useAbility(t, 0);
    expect(posted).toHaveLength(2);
  });

  it('an unlimited spell carries no count', () => {
    const t = onTable({ sheet: sheet({ abil: [{ name: '', kind: 'sort', lvl: 0, uses: 0, used: 0, rech: '', desc: '' }] }) });
    useAbility(t, 0);
    useAbility(t, 0);
    expect(posted.map((m) => [m.title, m.sub])).toEqual([
      ['Capacité', 'Tour de magie'],
      ['Capacité', 'Tour de magie'],
    ]);
  });
});

describe("an ability's visual effect", () => {
  const fireball = (): SheetAbility => ({ name: 'Boule de feu', kind: 'sort', lvl: 3, uses: 0, used: 0, rech: '', desc: 'Boum.', vfx: 'feu' });

  it('its editor shows the effect fields under its own path', () => {
    const fields = vi.fn(() => '<label class="field">Effet visuel</label>');
    provideRoutine('actionEffectFieldsHtml', fields);
    const abil = [fireball()];
    const t = onTable({ sheet: sheet({ abil }) });
    sheetUi.editedAbilityIndex = 0;
    expect(abilitiesHtml(t)).toContain('Effet visuel');
    expect(fields).toHaveBeenCalledWith('sheet.abil.0', abil[0]);
    sheetUi.editedAbilityIndex = -1;
  });

  it('showing it in the chat posts the card, then aims', async () => {
    const abil = [fireball()];
    const t = onTable({ sheet: sheet({ abil }) });
    state.tokens = [t];
    ui.sheetTokenId = t.id;
    const aimed = vi.fn(() => expect(posted).toHaveLength(1));
    provideRoutine('aimActionVfx', aimed);
    document.body.innerHTML = '<div id="sheetBody"><button data-ashare="0"></button></div>';
    const button = document.querySelector('[data-ashare]')!;
    expect(handleAbilityClick({ target: button } as unknown as Event)).toBe(true);
    expect(aimed).toHaveBeenCalledWith(t, abil[0]);
    ui.sheetTokenId = null;
  });

  it("the quick view's use goes through the shared routine, so that it aims", () => {
    const t = onTable({ sheet: sheet({ abil: [fireball()] }) });
    state.tokens = [t];
    const used = vi.fn();
    provideRoutine('useAbility', used);
    document.body.innerHTML = '<div id="side"><div data-qid="7"><button data-qabil="0"></button></div></div>';
    const button = document.querySelector<HTMLElement>('[data-qabil]')!;
    handleSheetClick({ target: button } as unknown as MouseEvent);
    expect(used).toHaveBeenCalledWith(t, 0);
  });
});
