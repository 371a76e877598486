import { describe, expect, it } from 'vitest';
import type { BoardRoom } from '../core/boardRoom';
import { keptInside, roomOf } from './editorPlacement';

describe('keptInside', () => {
  const PANEL = { width: 300, height: 400 };
  const ROOM = { left: 0, right: 1000, top: 0, bottom: 660 };
  it.each([
    ['a place inside stays', { left: 120, top: 40 }, { left: 120, top: 40 }],
    ['past the right and bottom edges comes back whole', { left: 900, top: 500 }, { left: 700, top: 260 }],
    ['above and left of the room comes back to its corner', { left: -50, top: -20 }, { left: 0, top: 0 }],
    ['under a column on the left comes out beside it', { left: 100, top: 40 }, { left: 352, top: 40 }, { left: 352, right: 1000, top: 0, bottom: 660 }],
    ['under a column on the right comes out beside it', { left: 600, top: 40 }, { left: 328, top: 40 }, { left: 0, right: 628, top: 0, bottom: 660 }],
    ['over the top bars comes down below them', { left: 120, top: 10 }, { left: 120, top: 62 }, { left: 0, right: 1000, top: 62, bottom: 660 }],
    ['over the dice bar goes up above it', { left: 120, top: 300 }, { left: 120, top: 194 }, { left: 0, right: 1000, top: 0, bottom: 594 }],
    ['a fraction of a pixel is rounded', { left: 10.6, top: 3.2 }, { left: 11, top: 3 }],
  ])('%s', (_, place, kept, room = ROOM) => {
    expect(keptInside(place, PANEL, room)).toEqual(kept);
  });

  it('a room smaller than the panel keeps its head, the top left corner, in view', () => {
    expect(keptInside({ left: 400, top: 300 }, PANEL, { left: 0, right: 200, top: 0, bottom: 300 })).toEqual({ left: 0, top: 0 });
  });
});

describe('roomOf', () => {
  // The parent stands 40 px down the window, the board 20 px further down and 580 px high.
  const PARENT = { top: 40, width: 1000, height: 600 };
  const COLUMNS = { l: 300, r: 280 };
  const bars = (top: number, dice: number): BoardRoom => ({ board: { top: 60, bottom: 640 }, ptools: 48, rtools: 48, seg: top, combat: top, top, dice });
  it.each([
    ['the board not drawn leaves the parent between the columns', null, { left: 300, right: 720, top: 0, bottom: 600 }],
    ['no bar shown leaves the parent’s height', bars(0, 0), { left: 300, right: 720, top: 0, bottom: 600 }],
    ['the bars measured on the board are moved into the parent, with their gap and the hint’s line', bars(50, 70), { left: 300, right: 720, top: 78, bottom: 488 }],
  ] as const)('%s', (_, measured, room) => {
    expect(roomOf(PARENT, measured, COLUMNS)).toEqual(room);
  });
});
