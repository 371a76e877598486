import { beforeEach, describe, expect, it } from 'vitest';
import { provideRoutine } from './routines';
import { writableTable as state } from './state';
import { changeTable, onTableChange, savingReceivedChange, type ChangeOptions, type ChangeRecord } from './table-changes';

/** What the views heard and what the save did, in order. */
let calls: string[];
let records: ChangeRecord[];
onTableChange((change) => {
  records.push(change);
  calls.push('heard');
});

beforeEach(() => {
  calls = [];
  records = [];
  provideRoutine('doSave', () => void calls.push(savingReceivedChange() ? 'save received' : 'save'));
});

describe('changeTable', () => {
  it('hands the table writable, then tells the views, then saves', () => {
    changeTable({ settings: true }, (table) => {
      table.grid = !state.grid;
      calls.push('mutate');
    });
    expect(calls).toEqual(['mutate', 'heard', 'save']);
    expect(records).toEqual([{ settings: true, origin: 'local' }]);
  });

  it.each<[string, ChangeOptions, string[]]>([
    ['a local change', {}, ['heard', 'save']],
    ['a live gesture', { save: false }, ['heard']],
    ['a received change', { origin: 'remote' }, ['heard']],
    ['a received change the game master keeps', { origin: 'remote', save: true }, ['heard', 'save received']],
  ])('%s: %j', (_name, options, expected) => {
    changeTable({ fog: true }, undefined, options);
    expect(calls).toEqual(expected);
  });

  it('joins a change made inside another: one record of every part, one save', () => {
    changeTable({ tokens: [1], order: true }, () => {
      changeTable({ tokens: [2] });
      changeTable({ fog: true }, undefined, { origin: 'remote' });
    });
    expect(calls).toEqual(['heard', 'save']);
    expect(records).toEqual([{ tokens: expect.arrayContaining([1, 2]), order: true, fog: true, origin: 'local' }]);
  });

  it('keeps "all tokens" over ids when changes join', () => {
    changeTable({ tokens: [3] }, () => changeTable({ tokens: 'all' }));
    expect(records[0]?.tokens).toBe('all');
  });

  it.each<[string, ChangeOptions, ChangeOptions, string[], string]>([
    ['a local writer inside a received change', { origin: 'remote' }, {}, ['heard', 'save received'], 'remote'],
    ['a writer saving nothing inside a received change', { origin: 'remote' }, { save: false }, ['heard'], 'remote'],
    ['a received change kept inside another received one', { origin: 'remote' }, { origin: 'remote', save: true }, ['heard', 'save received'], 'remote'],
    ['a received change inside a local one', {}, { origin: 'remote' }, ['heard', 'save'], 'local'],
  ])('%s: heard and saved as the outer change says', (_name, outer, inner, expected, origin) => {
    changeTable({ tokens: [1] }, () => changeTable({ tokens: [2] }, undefined, inner), outer);
    expect(calls).toEqual(expected);
    expect(records.map((record) => record.origin)).toEqual([origin]);
  });
});
