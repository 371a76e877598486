import { describe, expect, it } from 'vitest';
import { createUndoHistory, recordStep, resetHistory, takeRedo, takeUndo, UNDO_MAX } from './undo-history';

/** A history whose baseline is "A" at time 0, as after entering a table. */
function startedHistory() {
  const history = createUndoHistory();
  resetHistory(history, 'A');
  return history;
}

describe('recordStep grouping', () => {
  it.each([
    ['three changes 200 ms apart form one step', [1000, 1200, 1400], ['A']],
    ['two changes 800 ms apart form two steps', [1000, 1800], ['A', 'B']],
    ['a change exactly 700 ms later joins the step', [1000, 1700], ['A']],
    ['a change 701 ms later opens a new step', [1000, 1701], ['A', 'B']],
    ['a long burst keeps sliding the window', [1000, 1600, 2200, 2800, 3400], ['A']],
  ])('%s', (_case, times, expectedUndo) => {
    const history = startedHistory();
    times.forEach((time, i) => recordStep(history, String.fromCharCode(66 + i), time));
    expect(history.undo).toEqual(expectedUndo);
    expect(history.last).toBe(String.fromCharCode(65 + times.length));
  });

  it('ignores a save equal to the baseline and saves while a snapshot applies', () => {
    const history = startedHistory();
    expect(recordStep(history, 'A', 5000)).toBe(false);
    history.applying = true;
    expect(recordStep(history, 'B', 9000)).toBe(false);
    expect(history).toMatchObject({ undo: [], last: 'A', t: 0 });
  });

  it('takes the first save as the baseline when there is none', () => {
    const history = createUndoHistory();
    recordStep(history, 'A', 1000);
    expect(history).toMatchObject({ undo: [], last: 'A', t: 0 });
  });

  it('keeps at most 60 steps, dropping the oldest', () => {
    const history = startedHistory();
    for (let i = 1; i <= UNDO_MAX + 1; i++) recordStep(history, `S${i}`, i * 1000);
    expect(history.undo).toHaveLength(UNDO_MAX);
    expect(history.undo[0]).toBe('S1');
    let current = history.last as string;
    for (let i = 0; i < UNDO_MAX; i++) current = takeUndo(history, current) as string;
    expect(current).toBe('S1');
    expect(takeUndo(history, current)).toBeNull();
  });
});

describe('undo and redo', () => {
  it('a new change after an undo empties the redo list', () => {
    const history = startedHistory();
    recordStep(history, 'B', 1000);
    expect(takeUndo(history, 'B')).toBe('A');
    expect(history.redo).toEqual(['B']);
    expect(history.t).toBe(0);
    recordStep(history, 'C', 1100);
    expect(history.redo).toEqual([]);
    expect(takeRedo(history, 'C')).toBeNull();
    // The first change after an undo opens its own step even within 700 ms.
    expect(history.undo).toEqual(['A']);
  });

  it('redo gives back what undo took, keeping the undone table for undo', () => {
    const history = startedHistory();
    recordStep(history, 'B', 1000);
    takeUndo(history, 'B');
    expect(takeRedo(history, 'A')).toBe('B');
    expect(history).toMatchObject({ undo: ['A'], redo: [], last: 'B', t: 0 });
  });

  it("a merge of players' changes moves the baseline without a step", () => {
    const history = startedHistory();
    recordStep(history, 'gm1', 1000);
    history.remote = true;
    recordStep(history, 'gm1+player', 1300);
    history.remote = false;
    expect(history).toMatchObject({ undo: ['A'], last: 'gm1+player', t: 1000 });
    // The game master's next change, over 700 ms after their previous one, keeps the merge on undo.
    recordStep(history, 'gm2+player', 1900);
    expect(takeUndo(history, 'gm2+player')).toBe('gm1+player');
  });
});
