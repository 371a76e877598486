import { describe, expect, it } from 'vitest';
import { openPage } from './fixture';

const LOOPS = ['pluie', 'vent', 'feu', 'grotte', 'riviere', 'nuit'];
const SAMPLE_RATE = 44100;

interface Decoded {
  seconds: number;
  leadingSilence: number;
  seamStep: number;
  bigStep: number;
}

/** Decodes a file of the page with Web Audio, as the ambience engine does, and measures it. */
async function decode(path: string): Promise<Decoded> {
  const page = await openPage('/');
  return page.evaluate(
    async ({ path, rate }) => {
      const bytes = await (await fetch(path)).arrayBuffer();
      const buffer = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
      const data = buffer.getChannelData(0);
      let first = 0;
      while (first < data.length && Math.abs(data[first]) < 0.001) first++;
      const steps = Float32Array.from({ length: data.length - 1 }, (_, i) => Math.abs(data[i + 1] - data[i])).sort();
      return {
        seconds: buffer.length / buffer.sampleRate,
        leadingSilence: first / buffer.sampleRate,
        seamStep: Math.abs(data[0] - data[data.length - 1]),
        bigStep: steps[Math.floor(steps.length * 0.999)],
      };
    },
    { path, rate: SAMPLE_RATE },
  );
}

describe('ambience loops in the browser', () => {
  it.each(LOOPS)('%s.mp3 decodes to whole seconds, sounds from its first moment and wraps without a jump', async (name) => {
    const loop = await decode(`/sons/${name}.mp3`);
    expect(loop.seconds).toBeGreaterThanOrEqual(60);
    expect(Math.abs(loop.seconds - Math.round(loop.seconds))).toBeLessThan(0.002);
    expect(loop.leadingSilence).toBeLessThan(0.002);
    expect(loop.seamStep).toBeLessThan(loop.bigStep);
  });

  it('the dice rattle starts at once and is short', async () => {
    const dice = await decode('/sons/des.mp3');
    expect(dice.leadingSilence).toBeLessThan(0.01);
    expect(dice.seconds).toBeLessThan(2);
  });
});
