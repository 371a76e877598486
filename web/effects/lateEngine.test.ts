import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Mark } from '../model/board';

const fetched = vi.hoisted(() => ({ drawVfx: vi.fn() }));
vi.mock('./engine', () => ({ drawVfx: fetched.drawVfx }));

const ctx = {} as CanvasRenderingContext2D;
const zone = { id: 'z1', kind: 'vfx', fx: 'feu', sh: 'circle', x: 0, y: 0, ex: 70, ey: 0 } as unknown as Mark;

/** A page just started: nothing fetched yet, the table empty. */
async function freshPage() {
  vi.resetModules();
  const [{ writableTable }, frames, plays, late] = await Promise.all([
    import('../core/state'),
    import('../core/board-frames'),
    import('./effectPlays'),
    import('./lateEngine'),
  ]);
  writableTable.marks = [];
  plays.engine.aimPreview = vi.fn();
  return { state: writableTable, frames, plays, late };
}

beforeEach(() => fetched.drawVfx.mockClear());

describe('the engine fetched late', () => {
  it('is not fetched while nothing is to be drawn, the effects tool’s aim drawn all the same', async () => {
    const { plays, late } = await freshPage();
    late.drawEffectsLate(ctx, 1);
    await vi.dynamicImportSettled();
    late.drawEffectsLate(ctx, 2);
    expect(fetched.drawVfx).not.toHaveBeenCalled();
    expect(plays.engine.aimPreview).toHaveBeenCalledWith(ctx, 2);
  });

  it.each([
    ['a stored zone', (page: Awaited<ReturnType<typeof freshPage>>) => void (page.state.marks = [zone])],
    ['a one-shot', (page: Awaited<ReturnType<typeof freshPage>>) => page.plays.playVfx({ sh: 'burst', fx: 'feu', x: 0, y: 0, ex: 70, ey: 0 }, 0)],
  ])('is fetched for %s, which the next frame draws through it', async (_name, show) => {
    const page = await freshPage();
    show(page);
    page.frames.takeBoardFrame(0);
    page.late.drawEffectsLate(ctx, 1);
    await vi.dynamicImportSettled();
    // Its arrival asks for the frame that shows what was waiting.
    expect(page.frames.takeBoardFrame(100)).toBe(true);
    page.late.drawEffectsLate(ctx, 2);
    expect(fetched.drawVfx).toHaveBeenCalledWith(ctx, 2);
  });
});
