import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { initialTableState, mergeIntoTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import type { Token } from '../model/token';
import { framePickerHtml, frameImportSize, frameSide, resolveFrameRef } from './frames';
import { SVG_FRAMES } from './frameArt';
import { clampCrop, cropOf, initialCropView, sliderScale, zoomCropView } from './cropGeometry';

function tok(extra: Partial<Token> = {}): Token {
  return { id: 1, name: 'A', color: '#7d2018', x: 0, y: 0, size: 1, hp: 5, max: 5, init: 0, vision: 0, hidden: false, ...extra };
}

beforeEach(() => mergeIntoTable(state, initialTableState()));

describe('frames', () => {
  it.each([
    ['the base frame', {}, 2.3],
    ['a drawn frame without margin', { frame: 'b:or' }, 2.5],
    ['the dragon frame, margin 30', { frame: 'b:dragon' }, 3.25],
    ['the base frame at 1.7', { frameK: 1.7 }, 3.91],
    ['a size from a peer beyond the range is read as 1.7', { frameK: 40 }, 3.91],
    ['a size below it as 0.8', { frameK: 0.1 }, 1.84],
    ['an imported frame', { frame: 'https://x.test/f.png' }, 2.5],
  ])('%s is as wide as %s disc radii', (_name, fields, k) => {
    expect(frameSide(tok(fields), 1)).toBeCloseTo(k, 6);
  });

  it('an empty frame means none even with a default; an absent one follows the default', () => {
    state.defFrame = 'b:or';
    expect(resolveFrameRef(tok({ frame: '' }))).toBe('');
    expect(resolveFrameRef(tok())).toBe('b:or');
    delete state.defFrame;
    expect(resolveFrameRef(tok())).toBe('b:base');
  });

  it('the infernal flames rise 26, 17 and 12 units in turn from r 94, inside the frame\'s margin', () => {
    const [, body, margin] = SVG_FRAMES.infernal;
    const heights = [...body.matchAll(/<path d="M-5 0Q-6 [-\d.]+ 0 (-[\d.]+)Q6/g)].map((m) => -Number(m[1]));
    expect(heights).toHaveLength(18);
    expect(heights.slice(0, 3)).toEqual([26, 17, 12]);
    expect(94 + Math.max(...heights)).toBeLessThanOrEqual(100 + margin);
  });

  it.each([
    [2048, 1024, 512, 256],
    [300, 300, 300, 300],
    [1000, 3000, 171, 512],
  ])('an imported %d × %d image is kept at %d × %d', (w, h, ew, eh) => {
    expect(frameImportSize(w, h)).toEqual({ w: ew, h: eh });
  });
});

describe('frame picker rights', () => {
  const campaignFrame = { id: 'frc', name: 'Table', src: 'data:image/png;base64,AA' };
  const ownFrame = { id: 'frm', name: 'Mien', src: 'data:image/png;base64,BB' };
  afterEach(() => {
    session.role = 'local';
    session.currentUser = null;
  });

  it.each([
    ['the game master', 'gm', 'u2', { camp: true, own: true, add: true }],
    ['a player on his own token', 'player', 'u1', { camp: false, own: true, add: true }],
    ['a co-owner', 'player', 'u3', { camp: false, own: true, add: true }],
    ['a player on another\'s token', 'player', 'u2', { camp: false, own: false, add: false }],
  ] as const)('%s', (_name, role, user, may) => {
    session.role = role;
    session.currentUser = { id: user } as typeof session.currentUser;
    state.frames = [campaignFrame];
    const html = framePickerHtml(tok({ owner: 'u1', co: ['u3'], sheet: { myFrames: [ownFrame] } as Token['sheet'] }));
    expect(html).toContain(`data-frame="${campaignFrame.src}"`);
    expect(html.includes('data-framedel="frc"')).toBe(may.camp);
    expect(html.includes('data-framedel="frm"')).toBe(may.own);
    expect(html.includes('for="frameFile"')).toBe(may.add);
    expect(html.includes('frhelp')).toBe(may.add);
  });
});

describe('crop view', () => {
  it('a 900 × 600 source opens centred at the smallest scale and cuts its middle square', () => {
    const v = initialCropView(900, 600, null);
    expect(v.minS).toBeCloseTo(250 / 600, 9);
    expect([v.w * v.s, v.h * v.s, v.x, v.y].map((n) => Math.round(n * 10) / 10)).toEqual([375, 250, -37.5, 25]);
    const cut = cropOf(v);
    expect([cut.sx, cut.sy, cut.sw].map((n) => Math.round(n * 1e6) / 1e6)).toEqual([150, 0, 600]);
  });

  it('re-cropping opens on the stored square', () => {
    const cut = cropOf(initialCropView(900, 600, { sx: 300, sy: 100, sw: 300 }));
    expect([cut.sx, cut.sy, cut.sw].map((n) => Math.round(n * 1e6) / 1e6)).toEqual([300, 100, 300]);
  });

  it.each([
    ['not finite', { sx: Number.NaN, sy: 0, sw: 300 }],
    ['a zero side', { sx: 0, sy: 0, sw: 0 }],
    ['a negative side', { sx: 0, sy: 0, sw: -5 }],
  ])('a stored crop %s opens centred', (_name, crop) => {
    const v = initialCropView(900, 600, crop);
    expect([v.x, v.y]).toEqual([-37.5, 25]);
  });

  it('zoom stays within 1 to 5 times the smallest scale', () => {
    const v = initialCropView(900, 600, null);
    zoomCropView(v, sliderScale(v, 100), 150, 150);
    expect(v.s).toBeCloseTo(5 * v.minS, 9);
    zoomCropView(v, v.s * 1.08, 10, 10);
    expect(v.s).toBeCloseTo(5 * v.minS, 9);
    zoomCropView(v, 0.0001, 10, 10);
    expect(v.s).toBeCloseTo(v.minS, 9);
  });

  it('dragging never uncovers the medallion square', () => {
    const v = initialCropView(900, 600, null);
    for (const [x, y] of [[500, 500], [-5000, -5000], [30, -1]]) {
      v.x = x;
      v.y = y;
      clampCrop(v);
      expect(v.x).toBeLessThanOrEqual(25);
      expect(v.y).toBeLessThanOrEqual(25);
      expect(v.x + v.w * v.s).toBeGreaterThanOrEqual(275);
      expect(v.y + v.h * v.s).toBeGreaterThanOrEqual(275);
    }
  });
});
