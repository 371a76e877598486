import { describe, expect, it } from 'vitest';
import type { RulesSystem } from '../model/campaign';
import { defaultRulesSystem, dndBaseRulesSystem } from './template';
import { NOT_A_TEMPLATE_TEXT, TOO_LARGE_TEXT, readSystemFile, systemFileName, systemFileText } from './templateFile';
import { ROWS_MAX, cleanRulesSystem } from './templateCleaning';
import { provideRoutine } from '../core/routines';
import { writableTable as state } from '../core/state';
import { adoptTable } from '../core/table-adoption';

const fileOf = (content: unknown) => new Blob([typeof content === 'string' ? content : JSON.stringify(content)], { type: 'application/json' });
const templateFile = (system: unknown, format = 'tessarine-box-systeme') => fileOf({ format, version: 1, system });
const read = (system: Record<string, unknown>) => readSystemFile(templateFile({ stats: [], ...system }));

describe('template files', () => {
  it('are written as two-space JSON with their format and version, named after the template', () => {
    const text = systemFileText(defaultRulesSystem());
    expect(text.split('\n')[1]).toBe('  "format": "tessarine-box-systeme",');
    expect(JSON.parse(text).version).toBe(1);
    expect(systemFileName(defaultRulesSystem())).toBe('mon-systeme.systeme.json');
    expect(systemFileName({ name: '***' })).toBe('partie.systeme.json');
  });

  it('export then import gives back the same template, keys included', async () => {
    for (const system of [defaultRulesSystem(), dndBaseRulesSystem(), { ...defaultRulesSystem(), mode: 'under', die: '1d100', stats: [{ key: 'k1a2b3', label: 'Vigueur', abbr: 'VIG', def: 40 }], skills: [] }]) {
      expect(await readSystemFile(fileOf(systemFileText(system)))).toEqual(system);
    }
  });

  it('reads the legacy format too', async () => {
    expect((await readSystemFile(templateFile({ name: 'Ancien', stats: [] }, 'orvande-systeme'))).name).toBe('Ancien');
  });

  it.each([
    ['a save file', fileOf({ format: 'tessarine-box', version: 1, state: {} }), NOT_A_TEMPLATE_TEXT],
    ['no system', fileOf({ format: 'tessarine-box-systeme', version: 1 }), NOT_A_TEMPLATE_TEXT],
    ['no stats list', templateFile({ name: 'x', stats: { phy: 1 } }), NOT_A_TEMPLATE_TEXT],
    ['a bare list', fileOf([1, 2]), NOT_A_TEMPLATE_TEXT],
    ['a file over 1 MB', fileOf({ format: 'tessarine-box-systeme', system: { stats: [], name: 'x'.repeat(1024 * 1024) } }), TOO_LARGE_TEXT],
  ])('refuses %s', async (_, file, message) => {
    await expect(readSystemFile(file)).rejects.toThrow(message);
  });

  it('refuses bad JSON with the parser’s message', async () => {
    await expect(readSystemFile(fileOf('{"format": '))).rejects.toThrow(SyntaxError);
  });
});

describe('a template from a file is cleaned', () => {
  it('lays what it has over the default and forces the custom id; unknown fields stay out', async () => {
    const system = await read({ id: 'dnd', name: 'Léger', extra: '<script>', attacks: 'oui', mode: 'sous' });
    expect(system.id).toBe('custom');
    expect(system.name).toBe('Léger');
    expect(system).not.toHaveProperty('extra');
    expect(system.attacks).toBe(true);
    expect(system.mode).toBe('add');
    expect(system.texts).toEqual(defaultRulesSystem().texts);
  });

  it.each([
    ['a list that is not a list', { skills: 'athl' }],
    ['a list holding something else than rows', { skills: [{ key: 'a', label: 'A' }, 'b'] }],
  ])('%s takes the default’s', async (_, over) => {
    expect((await read(over)).skills).toEqual(defaultRulesSystem().skills);
  });

  it(`keeps at most ${ROWS_MAX} rows a list`, async () => {
    const rows = Array.from({ length: ROWS_MAX + 5 }, (_, i) => ({ key: `c${i}`, label: `C${i}` }));
    expect((await read({ coins: rows })).coins).toHaveLength(ROWS_MAX);
  });

  it.each([
    ['missing', undefined],
    ['repeated', 'phy'],
    ['with a space', 'a b'],
    ['too long', 'k'.repeat(41)],
    ['a number', 7],
    ['__proto__', '__proto__'],
    ['constructor', 'constructor'],
  ])('a key %s is replaced by a new one', async (_, key) => {
    const { stats } = await read({ stats: [{ key: 'phy', label: 'Physique' }, { key, label: 'Autre' }] });
    expect(stats![0].key).toBe('phy');
    expect(stats![1].key).toMatch(/^k[a-z0-9]+$/);
    expect(stats![1].key).not.toBe('phy');
  });

  it('unlinks a skill whose characteristic is not in the file', async () => {
    const { skills } = await read({ stats: [{ key: 'phy', label: 'Physique' }], skills: [{ key: 's1', stat: 'phy' }, { key: 's2', stat: 'agi' }] });
    expect(skills!.map((s) => s.stat)).toEqual(['phy', '']);
  });

  it('cleans abbreviations, colours, numbers and the text limits', async () => {
    const system: RulesSystem = await read({
      name: 'n'.repeat(50),
      die: '1d20 + 2',
      init: '1d20 + AGI + '.repeat(5),
      stats: [{ key: 'a', abbr: 'ag i1é', def: Number.NaN }, { key: 'b', abbr: 7, def: '3' }],
      res: [{ key: 'hp', color: '#C4524A', max: 10 }, { key: 'x', color: 'red;background:url(x)', max: 1e999 }],
      texts: { desc: 'Histoire', feats: 3 },
    });
    expect(system.name).toHaveLength(40);
    expect(system.die).toBe('1d20+2');
    expect(system.init).toBe('1d20+AGI+1d20+AGI+1d20+AGI+1d2');
    expect(system.stats).toEqual([{ key: 'a', abbr: 'AGIÉ' }, { key: 'b' }]);
    expect(system.res).toEqual([{ key: 'hp', color: '#C4524A', max: 10 }, { key: 'x' }]);
    expect(system.texts).toEqual({ desc: 'Histoire', feats: '', inv: '', notes: '' });
  });
});

describe('a loaded table', () => {
  it('has its active and parked templates cleaned, without the default laid over them', () => {
    provideRoutine('cleanRulesSystem', cleanRulesSystem);
    const bad = { id: 'custom', stats: [{ key: 'constructor', label: 'Force', abbr: 'fo r' }], res: [{ key: 'hp', color: 'red;background:url(x)' }] };
    adoptTable(state, { tokens: [], system: bad, systemCustom: { ...bad, name: 'Rangé' } });
    for (const system of [state.system!, state.systemCustom!]) {
      expect(system.stats![0]).toMatchObject({ label: 'Force', abbr: 'FOR' });
      expect(system.stats![0].key).toMatch(/^k[a-z0-9]+$/);
      expect(system.res).toEqual([{ key: 'hp' }]);
      expect(system).not.toHaveProperty('skills');
    }
    expect(state.systemCustom!.name).toBe('Rangé');
  });
});
