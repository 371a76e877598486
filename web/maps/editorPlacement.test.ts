import { describe, expect, it } from 'vitest';
import { keptInside } from './editorPlacement';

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
