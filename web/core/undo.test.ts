import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { session } from './session';
import { writableTable as state } from './state';
import { recordUndoStep, resetUndoHistory, setupUndo, undoHistory } from './undo';

function press(key: string, options: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true, ...options });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

const toast = () => document.getElementById('toast') as HTMLElement;

beforeAll(() => {
  document.body.innerHTML = `
    <main id="app"><input id="chatInput"><textarea id="note"></textarea><input type="checkbox" id="box">
      <button id="undoBtn"></button><button id="redoBtn"></button><div id="toast" hidden></div></main>`;
  setupUndo();
});

beforeEach(() => {
  session.role = 'local';
  (document.getElementById('app') as HTMLElement).hidden = false;
  (document.activeElement as HTMLElement | null)?.blur();
  state.round = 0;
  resetUndoHistory();
  state.round = 1;
  recordUndoStep(undefined, 10_000);
  toast().hidden = true;
});

describe('undo shortcuts', () => {
  it('Ctrl+Z takes the change back and Ctrl+Y brings it again', () => {
    const event = press('z');
    expect(event.defaultPrevented).toBe(true);
    expect(state.round).toBe(0);
    expect(toast().textContent).toBe('Annulé');
    expect(document.getElementById('undoBtn')?.getAttribute('aria-disabled')).toBe('true');
    expect(document.getElementById('redoBtn')?.getAttribute('aria-disabled')).toBe('false');
    press('Y');
    expect(state.round).toBe(1);
    expect(toast().textContent).toBe('Rétabli');
  });

  it('Ctrl+Shift+Z redoes, and says so when there is nothing to redo', () => {
    press('z', { shiftKey: true });
    expect(toast().textContent).toBe('Rien à rétablir');
    press('z');
    press('Z', { shiftKey: true });
    expect(state.round).toBe(1);
  });

  it.each([
    ['typing in the chat line', () => document.getElementById('chatInput')?.focus()],
    ['typing in a text area', () => document.getElementById('note')?.focus()],
    ['a player', () => (session.role = 'player')],
    ['the table hidden', () => ((document.getElementById('app') as HTMLElement).hidden = true)],
  ])('are ignored for %s', (_case, arrange) => {
    arrange();
    const event = press('z');
    expect(event.defaultPrevented).toBe(false);
    expect(state.round).toBe(1);
    expect(toast().hidden).toBe(true);
  });

  it('still work with the focus on a check box', () => {
    document.getElementById('box')?.focus();
    press('z');
    expect(state.round).toBe(0);
  });

  it('leave the history untouched by the save that applying a step makes', () => {
    press('z');
    recordUndoStep(JSON.stringify({ ...state, round: 5 }), 10_100);
    expect(undoHistory.undo).toHaveLength(1);
    expect(undoHistory.redo).toHaveLength(0);
  });
});

describe('applying a stored table', () => {
  it('gives a table without scenes its first scene and points the party at it', () => {
    state.scenes = [];
    state.scene = 'crypt';
    state.partyScene = 'gone';
    resetUndoHistory();
    state.round = 2;
    recordUndoStep(undefined, 20_000);
    press('z');
    expect(state.scenes).toHaveLength(1);
    expect(state.scenes?.[0]).toMatchObject({ id: 'crypt', name: 'Scène 1', view: null });
    expect(state.scene).toBe('crypt');
    expect(state.partyScene).toBe('crypt');
    // The displayed scene shares the table's lists.
    expect(state.scenes?.[0].tokens).toBe(state.tokens);
  });
});
