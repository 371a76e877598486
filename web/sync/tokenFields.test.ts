import { describe, expect, it } from 'vitest';
import { checkedFields } from './tokenFields';

const SKIPPED = undefined;

describe('checkedFields', () => {
  it.each([
    ['color', '#abc', '#aabbcc'],
    ['color', 'rgb(300, 2, 3)', '#ff0203'],
    ['color', 'red;background:url(x)', '#d6b066'],
    ['color', 12, SKIPPED],
    ['auraC', '#FFFFFF', '#ffffff'],
    ['size', 0.2, 0.2],
    ['size', 0.19, SKIPPED],
    ['size', 100, 100],
    ['size', 101, SKIPPED],
    ['alpha', 0.1, SKIPPED],
    ['alpha', 1, 1],
    ['auraR', -1, SKIPPED],
    ['hp', '7', SKIPPED],
    ['thp', Number.NaN, SKIPPED],
    ['init', -Infinity, SKIPPED],
    ['dead', 1, SKIPPED],
    ['name', 'é'.repeat(61), 'é'.repeat(60)],
    ['crop', { sx: 1, sy: 2, sw: 3 }, { sx: 1, sy: 2, sw: 3 }],
    ['crop', { sx: 1, sy: 2 }, SKIPPED],
    ['fx', ['rage', 3], SKIPPED],
    ['conds', ['aveugle'], ['aveugle']],
    ['sheet', [], SKIPPED],
  ])('%s %j becomes %j', (field, value, expected) => {
    expect(checkedFields({ [field]: value }, [field])).toEqual(expected === SKIPPED ? {} : { [field]: expected });
  });

  it('takes only the fields asked for, and none that it has no check for', () => {
    expect(checkedFields({ hp: 3, max: 4, owner: 'u-x', vision: 9 }, ['hp', 'owner', 'vision'])).toEqual({ hp: 3 });
  });

  it('takes a sheet of its own, so the sender’s object is not shared', () => {
    const sheet = { notes: 'a' };
    const taken = checkedFields({ sheet }, ['sheet']);
    sheet.notes = 'b';
    expect(taken.sheet).toEqual({ notes: 'a' });
  });
});
