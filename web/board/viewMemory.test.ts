import { beforeEach, describe, expect, it } from 'vitest';
import { session } from '../core/session';
import { writableTable as state, ui } from '../core/state';
import { MAX_ZOOM, MIN_ZOOM } from './geometry';
import { markTableEntered, restoreViewMemory, saveViewMemory, showStoredView } from './viewMemory';

const START = { x: 1, y: 2, s: 1 };

beforeEach(() => {
  localStorage.clear();
  Object.assign(ui.view, START);
  Object.assign(session, { spectator: false, currentCampaign: null });
  state.scene = 'sc1';
});

describe('a stored view', () => {
  it.each([
    ['usable', { x: 10, y: -4, s: 2 }, { x: 10, y: -4, s: 2 }],
    ['zoomed in too far', { x: 0, y: 0, s: 40 }, { x: 0, y: 0, s: MAX_ZOOM }],
    ['zoomed out too far', { x: 0, y: 0, s: 0.001 }, { x: 0, y: 0, s: MIN_ZOOM }],
    ['of no zoom', { x: 0, y: 0, s: 0 }, null],
    ['not a number', { x: '3', y: 0, s: 1 }, null],
    ['infinite', { x: Infinity, y: 0, s: 1 }, null],
    ['missing', null, null],
  ])('%s', (_case, stored, expected) => {
    expect(showStoredView(stored)).toBe(expected !== null);
    expect(ui.view).toEqual(expected ?? START);
  });
});

describe('the view memory', () => {
  it('keeps one view per place and scene, rounded, and never a spectator’s', () => {
    markTableEntered();
    Object.assign(ui.view, { x: 10.6, y: -3.2, s: 1.234567 });
    saveViewMemory();
    session.currentCampaign = { id: 'camp-1', name: 'Camp', gm: 'u-gm' };
    Object.assign(ui.view, { x: 5, y: 5, s: 2 });
    saveViewMemory();
    session.spectator = true;
    state.scene = 'sc2';
    saveViewMemory();
    expect(localStorage.getItem('tb-view-local-sc1')).toBe('{"x":11,"y":-3,"s":1.2346}');
    expect(localStorage.getItem('tb-view-camp-1-sc1')).toBe('{"x":5,"y":5,"s":2}');
    expect(localStorage.getItem('tb-view-camp-1-sc2')).toBeNull();
    session.currentCampaign = null;
    state.scene = 'sc1';
    expect(restoreViewMemory()).toBe(true);
    expect(ui.view).toEqual({ x: 11, y: -3, s: 1.2346 });
  });

  it('reads an unreadable memory as none', () => {
    localStorage.setItem('tb-view-local-sc1', '{oops');
    expect(restoreViewMemory()).toBe(false);
    expect(ui.view).toEqual(START);
  });
});
