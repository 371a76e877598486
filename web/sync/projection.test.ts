import { describe, expect, it } from 'vitest';
import type { Raw } from '../model/repair';
import { publicState, pubJ } from './projection';

const dndSheet = { cls: 'Guerrier', level: 3, race: 'Elfe', ac: 16, notes: 'a trahi le roi', stats: { for: 16 } };

function table(): Raw {
  return {
    theme: 'nuit',
    volume: 0.3,
    solo: { u9: 'sc2' },
    srd: false,
    journal: [{ id: 'j1', title: 'Privé' }],
    gmMacros: [{ name: 'x' }],
    nextId: 40,
    scene: 'sc1',
    partyScene: 'sc1',
    scenes: [
      { id: 'sc1', name: 'Crypte', pjPos: { 1: { x: 1, y: 1 } }, view: { x: 1, y: 2, s: 1 }, trans: { title: 'La crypte' } },
      {
        id: 'sc2', name: 'Port', pjPos: {}, view: null,
        tokens: [{ id: 20, name: 'Marin', owner: 'u1' }], order: [], turn: -1, round: 0, ambient: 0.2, marks: [],
      },
    ],
    tokens: [
      { id: 1, name: 'Aldric', owner: 'u1', sheet: dndSheet, sheetCustom: { kind: 'custom' } },
      { id: 2, name: 'Espion', owner: 'u2', hidden: true },
      { id: 3, name: 'Gobelin', sheet: dndSheet, sheetDnd: dndSheet },
      { id: 4, name: 'Piège', layer: 'gm' },
      { id: 5, name: 'Ogre', owner: '', sheet: { cls: '', level: 0, ac: 11 } },
      { id: 6, name: 'Statue', layer: 'decor' },
    ],
    marks: [
      { id: 'm1', kind: 'note', text: 'trésor caché' },
      { id: 'm2', kind: 'circle', layer: 'gm' },
      { id: 'm3', kind: 'vfx' },
      { id: 'm4', kind: 'note', layer: 'decor' },
    ],
    order: [{ id: 3, v: 15 }, { id: 2, v: 12 }, { id: 1, v: 8 }],
    turn: 2,
    round: 4,
    ambient: 0.7,
    roster: [{ id: 30, name: 'Réserve', owner: 'u1' }, { id: 31, name: 'Sbire' }, { id: 32, name: 'Vide', owner: '' }],
    quests: [
      { id: 'q1', title: 'Visible', visible: true, secret: 'le commanditaire ment' },
      { id: 'q2', title: 'Cachée', visible: false, secret: 's' },
    ],
    npcs: [{ id: 'n1', name: 'Garde', visible: true, secret: 'corrompu' }, { id: 'n2', name: 'Roi', visible: false }],
  };
}

describe('publicState', () => {
  it('keeps only the tokens, marks and entries players may see', () => {
    const out = publicState(table());
    expect((out.tokens as Raw[]).map((t) => t.id)).toEqual([1, 3, 5, 6]);
    expect((out.marks as Raw[]).map((m) => m.id)).toEqual(['m3']);
    expect((out.roster as Raw[]).map((t) => t.id)).toEqual([30]);
    expect(out.quests).toEqual([{ id: 'q1', title: 'Visible', visible: true }]);
    expect(out.npcs).toEqual([{ id: 'n1', name: 'Garde', visible: true }]);
    for (const key of ['volume', 'solo', 'srd', 'journal', 'gmMacros', 'systemCustom']) expect(out).not.toHaveProperty(key);
    expect(out.scenes).toEqual([{ id: 'sc1', name: 'Crypte', trans: { title: 'La crypte' } }]);
    expect(JSON.stringify(out)).not.toMatch(/trésor|commanditaire|corrompu|Port|pjPos/);
  });

  it('reduces the sheet of every token without an owner, an empty owner included', () => {
    const input = table();
    const tokens = publicState(input).tokens as Raw[];
    expect(tokens[0]).toBe((input.tokens as Raw[])[0]);
    expect(tokens[0].sheetCustom).toEqual({ kind: 'custom' });
    expect(tokens[1]).toEqual({ id: 3, name: 'Gobelin', sheet: { cls: 'Guerrier', level: 3, race: 'Elfe', ac: 16 } });
    expect(tokens[2].sheet).toEqual({ cls: '', level: 1, race: '', ac: 11 });
    expect(tokens[3].sheet).toEqual({ cls: '', level: 1, race: '', ac: undefined });
  });

  it('keeps the first two identity fields of a custom sheet', () => {
    const input = table();
    (input.tokens as Raw[])[2].sheet = { kind: 'custom', fields: { arch: 'Voleur', orig: 'Port', secret: 'espion' }, res: { pv: 4 } };
    expect((publicState(input).tokens as Raw[])[1].sheet).toEqual({ kind: 'custom', fields: { arch: 'Voleur', orig: 'Port' } });
  });

  it.each([
    ['a visible combatant keeps the turn at its new index', 2, 1, 4],
    ['a hidden current combatant gives no turn', 1, -1, 4],
    ['no turn stays none', -1, -1, 4],
    ['a turn past the order gives none', 7, -1, 4],
  ])('%s', (_case, turn, expected, round) => {
    const input = table();
    input.turn = turn;
    const out = publicState(input);
    expect(out.order).toEqual([{ id: 3, v: 15 }, { id: 1, v: 8 }]);
    expect([out.turn, out.round]).toEqual([expected, round]);
  });

  it('shows the party’s scene from its entry while the game master prepares another', () => {
    const input = table();
    input.partyScene = 'sc2';
    const out = publicState(input);
    expect([out.scene, out.partyScene, out.ambient]).toEqual(['sc2', 'sc2', 0.2]);
    expect((out.tokens as Raw[]).map((t) => t.name)).toEqual(['Marin']);
    expect(out.scenes).toEqual([{ id: 'sc2', name: 'Port', trans: undefined }]);
    expect(publicState(input, 'sc1').ambient).toBe(0.7);
  });

  it('gives empty lists, no turn and the default options for an empty table', () => {
    const out = publicState({ tokens: [] });
    expect(out).toMatchObject({ tokens: [], marks: [], order: [], turn: -1, roster: [], quests: [], npcs: [], theme: 'fantasy', expReset: 0, camLock: null, system: null });
    expect(out.scenes).toEqual([{ id: undefined, name: '', trans: undefined }]);
  });

  it('leaves its input as it was', () => {
    const input = table();
    const before = structuredClone(input);
    publicState(input);
    publicState(input, 'sc2');
    expect(input).toEqual(before);
  });

  it('pubJ is the projection of a pending save as text', () => {
    const pending = JSON.stringify(table());
    expect(JSON.parse(pubJ(pending))).toEqual(JSON.parse(JSON.stringify(publicState(table()))));
  });
});
