import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
// @ts-expect-error plain ES module without types
import { bundle } from '../../bench/bundle.mjs';
import { baseURL, newContext } from './fixture';

type Lab = Record<string, (...args: never[]) => unknown> & { state: Record<string, unknown>; soundEngine: Record<string, unknown>; diceAudio: Record<string, unknown> };
declare global {
  interface Window {
    audioLab: Lab;
  }
}

const RATE = 22050;

/** A blank page of the test server (so the page's sound files can be fetched) with the sound modules loaded. */
async function openLab(): Promise<Page> {
  const page = await (await newContext()).newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.route('**/audio-lab', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>lab</title>' }));
  await page.goto(baseURL() + '/audio-lab');
  await page.addScriptTag({ content: await bundle('web/e2e/audioLab.ts', 'iife') });
  return page;
}

describe('sounds rendered offline in Chromium', () => {
  let page: Page;
  beforeAll(async () => {
    page = await openLab();
  });

  it('the bell rings at 440, 880, 1,214 and 2,376 Hz', async () => {
    const peaks = await page.evaluate(async (rate) => {
      const lab = window.audioLab as any;
      const data = await lab.renderEffect('bell', 1.2, rate);
      return lab.spectralPeaks(data, rate, 300, 2600, Math.round(rate * 0.05), rate);
    }, RATE);
    expect(peaks).toHaveLength(4);
    [440, 880, 1214.4, 2376].forEach((f, i) => expect(Math.abs(peaks[i] - f)).toBeLessThanOrEqual(4));
  });

  it('the thunder rumbles: after 1.5 s most of its energy lies under 500 Hz', async () => {
    const share = await page.evaluate(async () => {
      const lab = window.audioLab as any;
      const data = await lab.renderEffect('thunder', 5, 8000);
      return lab.energyShareBelow(data, 8000, 500, 1.5 * 8000);
    });
    expect(share).toBeGreaterThan(0.5);
  });

  it('the dice clicks: 6 to 9 onsets, each within 0.55 s plus 30 ms a click, the first peaking at 0.6', async () => {
    const seen = await page.evaluate(async (rate) => {
      const lab = window.audioLab as any;
      // Nine clicks spread evenly, so that each onset can be told apart.
      const calls = [0.99];
      for (let l = 0; l < 9; l++) calls.push(l / 9, 0.5);
      const scripted = () => calls.shift() ?? 0.5;
      const data = await lab.renderEffect('dice', 1, rate, scripted);
      const sixCalls = [0];
      for (let l = 0; l < 6; l++) sixCalls.push(0.99 - l * 0.15, 0.5);
      const six = await lab.renderEffect('dice', 1, rate, () => sixCalls.shift() ?? 0.5);
      return {
        nine: lab.onsets(data, rate, 0.05),
        six: lab.onsets(six, rate, 0.05),
        peaks: await lab.envelopePeaks('dice', lab.seeded(7)),
      };
    }, RATE);
    expect(seen.nine).toHaveLength(9);
    seen.nine.forEach((t: number, l: number) => expect(t).toBeLessThanOrEqual(0.01 + (l / 9) * 0.55 + 0.03 * l + 0.006));
    expect(seen.six).toHaveLength(6);
    expect(seen.peaks[0]).toBeCloseTo(0.6);
    expect([...seen.peaks].sort((a, b) => b - a)).toEqual(seen.peaks);
  });

  it('the fanfare plays four notes 0.09 s apart, the knell four 0.28 s apart', async () => {
    const seen = await page.evaluate(async (rate) => {
      const lab = window.audioLab as any;
      const fanfare = await lab.render(1.6, rate, (ctx: BaseAudioContext) => lab.playFanfare(ctx));
      const knell = await lab.render(2.2, rate, (ctx: BaseAudioContext) => lab.playKnell(ctx));
      return {
        fanfare: [523.25, 659.25, 783.99, 1046.5].map((f) => lab.toneOnset(fanfare, rate, f, 0.2)),
        knell: lab.onsets(knell, rate, 0.1),
      };
    }, RATE);
    const gaps = (times: number[]) => times.slice(1).map((t, i) => t - times[i]);
    expect(seen.fanfare).toHaveLength(4);
    gaps(seen.fanfare).forEach((gap) => expect(Math.abs(gap - 0.09)).toBeLessThan(0.015));
    expect(seen.knell).toHaveLength(4);
    gaps(seen.knell).forEach((gap) => expect(Math.abs(gap - 0.28)).toBeLessThan(0.015));
  });

  it('a custom loop at 0.5 under a master volume of 0.7 plays at 0.35 of its level, 95 % of it after three time constants', async () => {
    const level = await page.evaluate(async (rate) => {
      const lab = window.audioLab as any;
      const ctx = new OfflineAudioContext(1, 5 * rate, rate);
      Object.assign(lab.state, {
        volume: 0.7,
        soundLib: { over: {}, loops: [{ id: 'cl1', name: 'Forge', key: 'libX' }], sfx: [] },
        sound: { loops: { cl1: 0.5 }, tracks: [] },
      });
      lab.startAudio(() => ctx);
      const ones = ctx.createBuffer(1, rate, rate);
      ones.getChannelData(0).fill(1);
      lab.soundEngine.bufs.libX = ones;
      lab.soundEngine.on = true;
      lab.applySceneSound();
      await new Promise((done) => setTimeout(done, 0));
      const data = (await ctx.startRendering()).getChannelData(0);
      return { settled: data[Math.round(4.9 * rate)], threeTc: data[Math.round(1.8 * rate)], start: data[0] };
    }, RATE);
    expect(level.start).toBeCloseTo(0, 3);
    expect(level.settled).toBeCloseTo(0.35, 3);
    expect(level.threeTc / 0.35).toBeCloseTo(0.95, 2);
  });

  it('with dice sounds off no critical sound plays, but the preview does', async () => {
    const peaks = await page.evaluate(async (rate) => {
      const lab = window.audioLab as any;
      lab.state.critSnd = { crit: { mode: 'base' } };
      const peak = async (force: boolean) => {
        const data = await lab.render(1.6, rate, (ctx: BaseAudioContext) => {
          Object.assign(lab.diceAudio, { ctx, on: false });
          lab.playCritSound('crit', force);
        });
        return Math.max(...data.map(Math.abs));
      };
      return [await peak(false), await peak(true)];
    }, RATE);
    expect(peaks[0]).toBe(0);
    expect(peaks[1]).toBeGreaterThan(0.05);
  });
});
