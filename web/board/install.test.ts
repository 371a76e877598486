import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Token } from '../model/token';
import { initialTableState, mergeIntoTable, writableTable as state, ui } from '../core/state';
import { session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { bindCanvas } from './canvas';
import { currentCameraView, stepCamera } from './camera';
import { install } from './install';
import { clearTargets, toggleTarget } from './targets';

function tok(id: number, extra: Partial<Token> = {}): Token {
  return { id, name: `T${id}`, color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

const chip = () => document.querySelector<HTMLElement>('#targetChip')!;

/** The game master's table as a player receives it: every token replaced by its received copy. */
function receiveTable(tokens: Token[]): void {
  changeTable({ whole: true }, (table) => mergeIntoTable(table, { tokens }), { origin: 'remote' });
}

beforeAll(() => {
  document.body.innerHTML = '<div id="targetChip" hidden></div><button id="gridBtn"></button><button id="lightBtn"></button><button id="fogBtn"></button>';
  // A board of 1200 × 800 with no side columns: the free area's centre is (600, 400).
  const canvas = document.createElement('canvas');
  canvas.getContext = (() => ({})) as unknown as HTMLCanvasElement['getContext'];
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1200, height: 800, right: 1200, bottom: 800, x: 0, y: 0, toJSON: () => ({}) });
  bindCanvas(canvas);
  install();
});

beforeEach(() => {
  mergeIntoTable(state, initialTableState());
  state.tokens = [tok(1), tok(2, { name: 'Gobelin' })];
  session.role = 'player';
  ui.playerView = false;
  clearTargets();
  toggleTarget(state.tokens[1]);
});

describe('the target chip follows the table', () => {
  it.each([
    ['a received table hides the target', () => receiveTable([tok(1), tok(2, { name: 'Gobelin', hidden: true })])],
    ['a received table no longer has it', () => receiveTable([tok(1)])],
    ['a received change of that token hides it', () => changeTable({ tokens: [2] }, (table) => (table.tokens[1].hidden = true), { origin: 'remote' })],
  ])('%s: a player’s chip lets it go', (_case, receive) => {
    expect(chip().textContent).toContain('Cible : Gobelin');
    receive();
    expect(chip().hidden).toBe(true);
    expect(chip().textContent).not.toContain('Gobelin');
  });

  it('a received rename shows in the chip', () => {
    receiveTable([tok(1), tok(2, { name: 'Chef gobelin' })]);
    expect(chip().textContent).toContain('Cible : Chef gobelin');
  });
});

describe('the tool bar follows the table', () => {
  const pressed = (id: string) => document.getElementById(id)!.getAttribute('aria-pressed');

  it.each([
    ['a table put back by an undo', { whole: true }],
    ['a change of the table options', { settings: true, lights: true, fog: true }],
  ])('%s shows its grid, lights and fog switches', (_case, parts) => {
    for (const id of ['gridBtn', 'lightBtn', 'fogBtn']) document.getElementById(id)!.removeAttribute('aria-pressed');
    changeTable(parts, (table) => Object.assign(table, { grid: false, lights: true, fog: true }));
    expect([pressed('gridBtn'), pressed('lightBtn'), pressed('fogBtn')]).toEqual(['false', 'true', 'true']);
  });

  it('shows the fog switched by a received change, and is left alone by what a moved token sees', () => {
    changeTable({ fog: true }, (table) => void (table.fog = false), { origin: 'remote' });
    changeTable({ fog: true }, (table) => void (table.fog = true), { origin: 'remote' });
    expect(pressed('fogBtn')).toBe('true');
    document.getElementById('fogBtn')!.removeAttribute('aria-pressed');
    changeTable({ tokens: [1], fog: true }, (table) => void (table.tokens[0].x = 4), { origin: 'remote' });
    expect(pressed('fogBtn')).toBeNull();
  });
});

describe('the camera lock follows the table', () => {
  const receiveScene = (camLock: { x: number; y: number; s: number } | null, name = 'Crypte') =>
    changeTable({ scene: true }, (table) => mergeIntoTable(table, { camLock, scenes: [{ id: 's1', name, pjPos: {}, view: null }] }), { origin: 'remote' });
  /** Runs the flight in progress to its end. */
  const land = () => stepCamera(performance.now() + 5000);

  it('a player’s view flies to a received lock once; a scene change that keeps the lock leaves his view alone', () => {
    Object.assign(ui.view, { x: 0, y: 0, s: 1 });
    receiveScene({ x: 300, y: 200, s: 2 });
    land();
    expect([document.body.classList.contains('cine'), currentCameraView()]).toEqual([true, { x: 300, y: 200, s: 2 }]);
    Object.assign(ui.view, { x: 0, y: 0, s: 1 });
    receiveScene({ x: 300, y: 200, s: 2 }, 'Crypte basse');
    land();
    expect(currentCameraView()).toEqual({ x: 600, y: 400, s: 1 });
    receiveScene(null);
    expect(document.body.classList.contains('cine')).toBe(false);
  });
});
