import { expect, it } from 'vitest';
import { provideRoutine } from './routines';
import { announceChange, commitChange, onTableChange } from './table-changes';

it('raises the follow-ups before the save, and a change only announced is not saved', () => {
  const calls: string[] = [];
  provideRoutine('doSave', () => void calls.push('save'));
  onTableChange((change) => void calls.push(`fog ${!!change.fog}`));
  onTableChange((change) => void calls.push(`side ${!!change.side}`));
  commitChange({ fog: true });
  announceChange({ side: true });
  commitChange();
  expect(calls).toEqual(['fog true', 'side false', 'save', 'fog false', 'side true', 'fog false', 'side false', 'save']);
});
