import { describe, expect, it } from 'vitest';
import { registerToolHandler, toolPointerCancel, toolPointerDown, toolPointerMove, toolPointerUp, type ToolHandler, type ToolPress } from './toolDispatch';

const calls: string[] = [];
const answers: Record<string, ToolPress> = {};

function handler(name: string): ToolHandler {
  return {
    down: () => {
      calls.push(`${name}.down`);
      return answers[name] ?? false;
    },
    move: () => void calls.push(`${name}.move`),
    up: () => void calls.push(`${name}.up`),
    cancel: () => void calls.push(`${name}.cancel`),
  };
}

// Registered out of order on purpose: the place decides, not the moment of registration.
registerToolHandler(30, handler('fog'));
registerToolHandler(10, handler('editor'));
registerToolHandler(30, handler('fog2'));
registerToolHandler(20, handler('map'));

const ev = {} as PointerEvent;
const at = { x: 0, y: 0 };

function gesture(taken: Record<string, ToolPress>): { press: ToolPress; calls: string[] } {
  calls.length = 0;
  for (const k of Object.keys(answers)) delete answers[k];
  Object.assign(answers, taken);
  const press = toolPointerDown(ev, at);
  toolPointerMove(ev, at);
  toolPointerUp(ev);
  toolPointerMove(ev, at);
  return { press, calls: [...calls] };
}

describe('tool dispatcher', () => {
  it.each([
    [{}, false, ['editor.down', 'map.down', 'fog.down', 'fog2.down']],
    [{ editor: true, map: true }, true, ['editor.down', 'editor.move', 'editor.up']],
    [{ map: true }, true, ['editor.down', 'map.down', 'map.move', 'map.up']],
    [{ fog2: true }, true, ['editor.down', 'map.down', 'fog.down', 'fog2.down', 'fog2.move', 'fog2.up']],
    // A press turned into a pan is no gesture of the handler: its moves go to the board.
    [{ editor: 'pan' }, 'pan', ['editor.down']],
  ] as const)('%o: asks in order, routes one gesture', (taken, press, expected) => {
    expect(gesture(taken)).toEqual({ press, calls: expected });
  });

  it('a cancel ends the gesture without its release', () => {
    calls.length = 0;
    answers.editor = true;
    toolPointerDown(ev, at);
    expect(toolPointerCancel()).toBe(true);
    toolPointerUp(ev);
    expect(calls).toEqual(['editor.down', 'editor.cancel']);
  });

  it('a gesture whose handler cannot cancel goes on to its release', () => {
    registerToolHandler(5, { down: () => true, move: () => void calls.push('brush.move'), up: () => void calls.push('brush.up') });
    calls.length = 0;
    toolPointerDown(ev, at);
    expect(toolPointerCancel()).toBe(false);
    toolPointerMove(ev, at);
    toolPointerUp(ev);
    expect(calls).toEqual(['brush.move', 'brush.up']);
  });
});
