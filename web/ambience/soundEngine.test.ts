import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine, routines } from '../core/routines';
import { writableTable as state } from '../core/state';
import { onTableChange, type TableChange } from '../core/table-changes';
import { imageStore } from '../maps/imageStore';
import { applySceneSound, LOOP_TEARDOWN_MS, playSfx, soundEngine, startAudio, stopAllSound, trackElement } from './soundEngine';
import { asContext, fakeAudioContext, type FakeAudioContext, type FakeNode } from './testAudio';

let ctx: FakeAudioContext;
let changes: TableChange[] = [];
onTableChange((change) => void changes.push(change));

function enable(): void {
  startAudio(() => asContext(ctx));
  soundEngine.on = true;
}

const loopGain = (id: string) => soundEngine.loops[id].out as unknown as FakeNode;

beforeEach(() => {
  vi.useFakeTimers();
  ctx = fakeAudioContext();
  Object.assign(soundEngine, { ctx: null, master: null, noise: null, on: false, loops: {}, els: {}, bufs: {} });
  state.sound = { loops: {}, tracks: [] };
  state.soundLib = { over: {}, loops: [], sfx: [] };
  state.volume = 0.7;
  vi.spyOn(window.HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
    Object.defineProperty(this, 'paused', { configurable: true, value: false });
    return Promise.resolve();
  });
  vi.spyOn(window.HTMLMediaElement.prototype, 'pause').mockImplementation(function (this: HTMLMediaElement) {
    Object.defineProperty(this, 'paused', { configurable: true, value: true });
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('before sound is enabled', () => {
  it('a state with loops makes no context and no sound', () => {
    state.sound = { loops: { cave: 0.4, fire: 0.3 }, tracks: [] };
    applySceneSound();
    playSfx('bell');
    expect(soundEngine.ctx).toBeNull();
    expect(soundEngine.loops).toEqual({});
  });
});

describe('loops', () => {
  it('start silent and glide to their volume; a volume that is no number takes the default', () => {
    enable();
    state.sound.loops = { cave: 0.4, fire: Number.NaN };
    applySceneSound();
    expect(loopGain('cave').gain.value).toBe(0);
    expect(loopGain('cave').gain.targets.at(-1)).toMatchObject({ value: 0.4, tc: 0.6 });
    expect(loopGain('fire').gain.targets.at(-1)).toMatchObject({ value: 0.5 });
  });

  it('turned off and on within 1.6 s: a fresh loop starts while the first fades out', () => {
    enable();
    state.sound.loops = { rain: 0.5 };
    applySceneSound();
    const first = loopGain('rain');
    delete state.sound.loops.rain;
    applySceneSound();
    expect(first.gain.targets.at(-1)).toMatchObject({ value: 0, tc: 0.35 });
    vi.advanceTimersByTime(500);
    state.sound.loops.rain = 0.5;
    applySceneSound();
    expect(loopGain('rain')).not.toBe(first);
    expect(first.disconnected).toBe(false);
    vi.advanceTimersByTime(LOOP_TEARDOWN_MS);
    expect(first.disconnected).toBe(true);
    expect(loopGain('rain').disconnected).toBe(false);
  });

  it('a loop deleted from the library stops, one whose file changed starts again', async () => {
    vi.spyOn(imageStore, 'get').mockResolvedValue(new Blob([new Uint8Array(8)]));
    state.soundLib.loops = [{ id: 'cl1', name: 'Forge', key: 'libA' }];
    state.sound.loops = { cl1: 0.5, wind: 0.5 };
    enable();
    applySceneSound();
    const forge = loopGain('cl1');
    const wind = loopGain('wind');
    state.soundLib.over.wind = { key: 'libB', name: 'Bourrasque' };
    state.soundLib.loops = [];
    applySceneSound();
    expect(soundEngine.loops.cl1).toBeUndefined();
    expect(forge.gain.targets.at(-1)).toMatchObject({ value: 0 });
    expect(loopGain('wind')).not.toBe(wind);
    expect(soundEngine.loops.wind.source).toBe('libB');
  });

  it('a custom loop stopped before its file is decoded never starts', async () => {
    let release: (value: unknown) => void = () => {};
    vi.spyOn(imageStore, 'get').mockReturnValue(new Promise((done) => (release = done)));
    state.soundLib.loops = [{ id: 'cl1', name: 'Forge', key: 'libA' }];
    state.sound.loops = { cl1: 0.5 };
    enable();
    applySceneSound();
    stopAllSound();
    release(new Blob([new Uint8Array(8)]));
    await vi.runAllTimersAsync();
    expect(ctx.nodes.filter((n) => n.kind === 'source' && n.loop)).toHaveLength(0);
  });
});

describe('tracks', () => {
  const track = (over: object = {}) => ({ id: 'tr1', key: 'snd1', name: 'Thème', vol: 0.8, loop: true, playing: true, ...over });

  beforeEach(() => {
    vi.spyOn(imageStore, 'get').mockResolvedValue('http://127.0.0.1/theme.mp3');
  });

  it('plays at its volume times the master volume', async () => {
    enable();
    state.sound.tracks = [track()];
    applySceneSound();
    const el = (await trackElement(state.sound.tracks[0]))!;
    await vi.runAllTimersAsync();
    expect(el.volume).toBeCloseTo(0.56);
    expect(el.paused).toBe(false);
  });

  it('a volume or a master volume that is no number takes its default', async () => {
    enable();
    state.volume = Number.POSITIVE_INFINITY;
    state.sound.tracks = [track({ vol: 'loud' })];
    applySceneSound();
    const el = (await trackElement(state.sound.tracks[0]))!;
    await vi.runAllTimersAsync();
    expect(el.volume).toBeCloseTo(0.42);
  });

  it('a track that ends without looping stops and the table is saved, whatever record it now has', async () => {
    const save = vi.fn();
    const { doSave } = routines;
    provideRoutine('doSave', save);
    enable();
    state.sound.tracks = [track({ loop: false })];
    applySceneSound();
    const el = (await trackElement(state.sound.tracks[0]))!;
    // A received state brings a new record of the same track meanwhile.
    state.sound.tracks = [track({ loop: false })];
    changes = [];
    el.dispatchEvent(new Event('ended'));
    expect(state.sound.tracks[0].playing).toBe(false);
    expect(save).toHaveBeenCalledTimes(1);
    expect(changes).toEqual([{ ambience: true, origin: 'local' }]);
    provideRoutine('doSave', doSave);
  });

  it('a track of a scene left behind is paused and kept', async () => {
    enable();
    state.sound.tracks = [track()];
    applySceneSound();
    const el = (await trackElement(state.sound.tracks[0]))!;
    await vi.runAllTimersAsync();
    state.sound = { loops: {}, tracks: [] };
    applySceneSound();
    expect(el.paused).toBe(true);
    expect(soundEngine.els.tr1).toBe(el);
  });
});

describe('effects', () => {
  it('a built-in effect is synthesized into the master gain and let go after 6 s', () => {
    enable();
    const first = ctx.nodes.length;
    playSfx('bell');
    const out = ctx.nodes[first];
    expect(out.kind).toBe('gain');
    expect(ctx.count('osc')).toBe(4);
    vi.advanceTimersByTime(6000);
    expect(out.disconnected).toBe(true);
  });

  it('dice clicks number 6 to 9', () => {
    enable();
    for (const r of [0, 0.99]) {
      ctx.nodes.length = 0;
      vi.spyOn(Math, 'random').mockReturnValue(r);
      playSfx('dice');
      expect(ctx.count('filter')).toBe(r === 0 ? 6 : 9);
    }
  });
});
