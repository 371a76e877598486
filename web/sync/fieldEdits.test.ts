import { describe, expect, it } from 'vitest';
import { applyEdit, copyEdits, tokenEdits } from './fieldEdits';

const FIELDS = ['hp', 'x', 'conds', 'sheet'];
const before = { id: 1, hp: 10, x: 2, conds: ['prone'], hidden: false, sheet: { notes: 'Col', stats: { dex: 12, str: 10 }, slots: { 1: { max: 2, used: 0 } }, items: [{ n: 'Corde' }] } };

describe('the edits between two states of a token', () => {
  it.each([
    ['none when nothing changed', {}, []],
    ['a top field', { hp: 7 }, [[['hp'], 7]]],
    ['a list, whole', { conds: ['prone', 'blinded'] }, [[['conds'], ['prone', 'blinded']]]],
    ['a field the list does not name: none', { hidden: true }, []],
    ['a sheet entry, alone', { sheet: { ...before.sheet, notes: 'Col du nord' } }, [[['sheet', 'notes'], 'Col du nord']]],
    ['a place two records deep', { sheet: { ...before.sheet, stats: { dex: 14, str: 10 } } }, [[['sheet', 'stats', 'dex'], 14]]],
    ['a place three records deep', { sheet: { ...before.sheet, slots: { 1: { max: 2, used: 1 } } } }, [[['sheet', 'slots', '1', 'used'], 1]]],
    ['a sheet list, whole', { sheet: { ...before.sheet, items: [] } }, [[['sheet', 'items'], []]]],
    ['a removed sheet entry', { sheet: { stats: before.sheet.stats, slots: before.sheet.slots, items: before.sheet.items } }, [[['sheet', 'notes']]]],
    ['a sheet that appears, whole', { sheet: undefined }, [[['sheet']]]],
  ])('%s', (_case, change, expected) => {
    const after = { ...structuredClone(before), ...change };
    const edits = tokenEdits(before, after, FIELDS);
    expect(edits.map((e) => ('v' in e ? [e.p, e.v] : [e.p]))).toEqual(expected);
    const rebuilt = structuredClone(before) as Record<string, unknown>;
    for (const edit of edits) applyEdit(rebuilt, edit);
    const named = (token: Record<string, unknown>) => JSON.parse(JSON.stringify(Object.fromEntries(FIELDS.map((f) => [f, token[f]]))));
    expect(named(rebuilt)).toEqual(named(after));
  });
});

describe('a peer’s copy of a token', () => {
  it.each([
    ['edits, each checked', { id: 1, set: [{ p: ['hp'], v: 4, n: 3 }, { p: ['hp'], v: 'x', n: 4 }, { p: ['sheet', 'notes'], v: 'Col', n: 5 }] }, [{ p: ['hp'], v: 4, n: 3 }, { p: ['sheet', 'notes'], v: 'Col', n: 5 }]],
    ['the older whole-token form: each usable field', { id: 1, hp: 4, x: 'far', hidden: true }, [{ p: ['hp'], v: 4 }]],
    ['edits that are no list', { id: 1, set: { hp: 4 } }, []],
    ['a number that is no number: the edit counts as unnumbered', { id: 1, set: [{ p: ['hp'], v: 4, n: 'x' }] }, [{ p: ['hp'], v: 4 }]],
  ])('%s', (_case, copy, expected) => {
    expect(copyEdits(copy, FIELDS)).toEqual(expected);
  });
});
