import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { openVisionHarness } from './visionLoad';

let page: Page;

/** Runs in the page, where the harness sits on window. */
type H = {
  state: Record<string, unknown> & { tokens: unknown[] };
  ui: Record<string, unknown>;
  render(time: number, layers?: string[]): void;
  pixel(x: number, y: number): number[];
  fillDemoCrypt(): void;
  invalidateGeometry(): void;
  visionSignals: { fogDirty: boolean };
};

beforeAll(async () => {
  page = await openVisionHarness();
});

const brightness = (p: number[]) => p[0] + p[1] + p[2];

describe('light layer', () => {
  it('a torch behind a wall leaves the far side dark; opening a door lets it through', async () => {
    const result = await page.evaluate(() => {
      const h = (window as unknown as { harness: H }).harness;
      const s = h.state;
      s.maps = [{ id: 'demo', kind: 'demo', name: 'Crypte', x: 0, y: 0, w: 1216, h: 960, scale: 1 }];
      s.walls = [
        { id: 'w1', x1: 640, y1: 0, x2: 640, y2: 448 },
        { id: 'w2', x1: 640, y1: 512, x2: 640, y2: 960 },
      ];
      s.doors = [{ id: 'd', x1: 640, y1: 448, x2: 640, y2: 512, open: false }];
      s.lights = true;
      s.ambient = 0.7;
      s.fog = false;
      const sample = (withTorch: boolean) => {
        s.sources = withTorch ? [{ id: 's', type: 'torch', x: 600, y: 300, r: 4 }] : [];
        h.invalidateGeometry();
        h.render(1000, ['maps', 'lights']);
        return { near: h.pixel(620, 300), far: h.pixel(662, 300), doorway: h.pixel(700, 480) };
      };
      const dark = sample(false);
      const lit = sample(true);
      (s.doors as { open: boolean }[])[0].open = true;
      s.sources = [{ id: 's', type: 'torch', x: 600, y: 480, r: 4 }];
      h.invalidateGeometry();
      h.render(1000, ['maps', 'lights']);
      const open = h.pixel(700, 480);
      (s.doors as { open: boolean }[])[0].open = false;
      h.invalidateGeometry();
      h.render(1000, ['maps', 'lights']);
      const shut = h.pixel(700, 480);
      return { dark, lit, open, shut };
    });
    const b = brightness;
    expect(b(result.lit.near)).toBeGreaterThan(b(result.dark.near) + 20);
    expect(b(result.lit.far)).toBe(b(result.dark.far));
    expect(b(result.shut)).toBe(b(result.dark.doorway));
    expect(b(result.open)).toBeGreaterThan(b(result.shut) + 20);
  });

  it('darkens a map by its own darkness and leaves a map of darkness 0 lit', async () => {
    const [dark, clear] = await page.evaluate(() => {
      const h = (window as unknown as { harness: H }).harness;
      const s = h.state;
      s.walls = [];
      s.doors = [];
      s.sources = [];
      s.ambient = 0.7;
      s.maps = [{ id: 'demo', kind: 'demo', name: 'Crypte', x: 0, y: 0, w: 1216, h: 960, scale: 1 }];
      h.invalidateGeometry();
      h.render(0, ['maps']);
      const before = h.pixel(300, 400);
      h.render(0, ['maps', 'lights']);
      const dark = [before, h.pixel(300, 400)];
      (s.maps as { ambient?: number }[])[0].ambient = 0;
      h.render(0, ['maps', 'lights']);
      return [dark, [before, h.pixel(300, 400)]];
    });
    expect(brightness(dark[1])).toBeLessThan(brightness(dark[0]) * 0.6);
    expect(clear[1]).toEqual(clear[0]);
  });
});

describe('fog of war', () => {
  /** Alpha of the fog alone at three points: where the token stands, where it stood, where nobody went. */
  async function fogAlpha(mode: 'editor' | 'player' | 'gm') {
    return page.evaluate((mode) => {
      const h = (window as unknown as { harness: H }).harness;
      const s = h.state;
      s.maps = null;
      s.walls = null;
      s.doors = null;
      s.sources = [];
      h.fillDemoCrypt();
      s.sources = [];
      s.fog = true;
      s.revealed = {};
      h.ui.editMode = mode === 'editor';
      h.ui.playerView = mode === 'player';
      s.tokens = [{ id: 1, name: 'A', color: '#2f5aa8', x: 4, y: 5, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, pj: true }];
      h.invalidateGeometry();
      h.render(500, ['fog']);
      const token = s.tokens[0] as { x: number; y: number };
      token.x = 12;
      token.y = 4;
      h.visionSignals.fogDirty = true;
      h.render(600, ['fog']);
      return { seen: h.pixel(12.5 * 64, 4.5 * 64)[3], explored: h.pixel(4.5 * 64, 5.5 * 64)[3], hidden: h.pixel(14 * 64, 11 * 64)[3] };
    }, mode);
  }

  it.each([
    ['player', 1],
    ['gm', 0.72],
    ['editor', 0.5],
  ] as const)('in the %s view: hidden at %d, explored half-veiled, seen clear', async (mode, opacity) => {
    const a = await fogAlpha(mode);
    expect(a.hidden).toBeGreaterThanOrEqual(Math.floor(255 * opacity) - 3);
    expect(a.hidden).toBeLessThanOrEqual(Math.ceil(255 * opacity) + 3);
    expect(a.explored).toBeGreaterThan(255 * opacity * 0.45 - 12);
    expect(a.explored).toBeLessThan(255 * opacity * 0.45 + 12);
    expect(a.seen).toBeLessThan(6);
  });

  it('a revealed cell shows, and the mask stays opaque when a build fails', async () => {
    const r = await page.evaluate(() => {
      const h = (window as unknown as { harness: H }).harness;
      const s = h.state;
      h.ui.editMode = false;
      h.ui.playerView = true;
      s.tokens = [];
      s.revealed = { '14,11': 1, '15,11': 1, '14,10': 1, '15,10': 1 };
      h.visionSignals.fogDirty = true;
      h.render(700, ['fog']);
      const revealed = h.pixel(15 * 64, 11 * 64)[3];
      s.sources = [
        {
          id: 'bad',
          type: 'torch',
          get x(): number {
            throw new Error('damaged light');
          },
          y: 0,
          r: 4,
        },
      ];
      h.visionSignals.fogDirty = true;
      const errors = console.error;
      console.error = () => undefined;
      try {
        h.render(800, ['fog']);
      } catch {
        return { revealed, failed: -1 };
      } finally {
        console.error = errors;
      }
      return { revealed, failed: h.pixel(15 * 64, 11 * 64)[3] };
    });
    expect(r.revealed).toBeLessThan(40);
    expect(r.failed).toBeGreaterThanOrEqual(250);
  });
});
