// The page's one audio engine: the Web Audio graph, the ambience loops and track players kept in
// step with the displayed scene, and the one-shot effects. Silent until this page's user enables it.
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { imageStore } from '../maps/imageStore';
import type { SoundTrack } from '../model/ambience';
import type { DeepReadonly } from '../model/readonly';
import {
  BUILTIN_LOOPS, customSoundKey, loopList, masterVolume, NEW_LOOP_VOLUME, NEW_TRACK_VOLUME, safeVolume, sceneSound, sceneSoundToChange, sceneTracks,
} from './soundLibrary';
import { makeNoise, synthesizeSfx } from './sfxSynth';
import { createAudioContext } from '../core/audio';

/** Time constant of a loop's glide to a new volume, in seconds. */
export const LOOP_GLIDE = 0.6;
/** Time constant of a loop's fade when it stops, in seconds. */
export const STOP_GLIDE = 0.35;
/** A stopped loop is torn down once its fade is all but silent. */
export const LOOP_TEARDOWN_MS = 1600;
export const UNREADABLE_AUDIO = 'Ce fichier audio n’a pas pu être lu par le navigateur.';

export interface LoopHandle {
  out: GainNode;
  /** The custom file it plays, null for a built-in recording: a change of source restarts it. */
  source: string | null;
  stop(): void;
}

export const soundEngine: {
  ctx: BaseAudioContext | null;
  master: GainNode | null;
  on: boolean;
  noise: AudioBuffer | null;
  loops: Record<string, LoopHandle>;
  els: Record<string, HTMLAudioElement>;
  bufs: Record<string, AudioBuffer>;
  /** The panel's customising mode. */
  edit: boolean;
} = { ctx: null, master: null, on: false, noise: null, loops: {}, els: {}, bufs: {}, edit: false };

/** Players being made: a track's player is created once, whatever the number of callers. */
const pendingElements = new Map<string, Promise<HTMLAudioElement | null>>();

type ContextMaker = () => BaseAudioContext | null;

/** Creates the context once; `make` lets a test hand an offline context in. */
export function startAudio(make: ContextMaker = createAudioContext): void {
  if (soundEngine.ctx) return;
  const ctx = make();
  if (!ctx) return;
  const master = ctx.createGain();
  master.gain.value = masterVolume();
  master.connect(ctx.destination);
  Object.assign(soundEngine, { ctx, master, noise: makeNoise(ctx) });
}

/** Enables sound on this page: the context, resumed, then what the scene asks for. */
export function enableSound(): boolean {
  startAudio();
  const ctx = soundEngine.ctx;
  if (!ctx) return false;
  void (ctx as AudioContext).resume?.()?.catch(() => {});
  soundEngine.on = true;
  applySceneSound();
  return true;
}

async function storedBytes(value: unknown): Promise<ArrayBuffer> {
  if (value instanceof Blob) return value.arrayBuffer();
  if (value instanceof ArrayBuffer) return value.slice(0);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength).slice().buffer;
  if (typeof value === 'string') {
    const response = await fetch(value);
    if (!response.ok) throw new Error(String(response.status));
    return response.arrayBuffer();
  }
  throw new Error('unreadable');
}

export async function decodeSound(key: string): Promise<AudioBuffer | null> {
  const cached = soundEngine.bufs[key];
  if (cached) return cached;
  const ctx = soundEngine.ctx;
  if (!ctx) return null;
  const value = await imageStore.get(key);
  if (value === null || value === undefined) return null;
  try {
    const buffer = await ctx.decodeAudioData(await storedBytes(value));
    soundEngine.bufs[key] = buffer;
    return buffer;
  } catch {
    routines.showSystemLine(UNREADABLE_AUDIO);
    return null;
  }
}

function quietly(step: () => void): void {
  try {
    step();
  } catch {
    // Tearing down a node that is already gone changes nothing.
  }
}

/** A loop's output starts silent; `applySceneSound` glides it to its volume. */
export function startLoop(id: string): LoopHandle {
  const ctx = soundEngine.ctx!;
  const out = ctx.createGain();
  out.gain.value = 0;
  out.connect(soundEngine.master!);
  const source = customSoundKey(id);
  let stopped = false;
  let bufferSource: AudioBufferSourceNode | null = null;
  let element: HTMLAudioElement | null = null;
  let elementSource: AudioNode | null = null;
  if (source) {
    void decodeSound(source).then((buffer) => {
      if (stopped || !buffer) return;
      bufferSource = ctx.createBufferSource();
      bufferSource.buffer = buffer;
      bufferSource.loop = true;
      bufferSource.connect(out);
      bufferSource.start();
    });
  } else {
    const file = BUILTIN_LOOPS.find((l) => l.id === id)?.file;
    if (file) {
      element = new Audio(file);
      element.loop = true;
      element.preload = 'auto';
      quietly(() => {
        elementSource = (ctx as AudioContext).createMediaElementSource(element!);
        elementSource.connect(out);
      });
      element.play()?.catch(() => {});
    }
  }
  return {
    out,
    source,
    stop() {
      if (stopped) return;
      stopped = true;
      quietly(() => {
        out.gain.cancelScheduledValues(ctx.currentTime);
        out.gain.setTargetAtTime(0, ctx.currentTime, STOP_GLIDE);
      });
      setTimeout(() => {
        quietly(() => bufferSource?.stop());
        quietly(() => bufferSource?.disconnect());
        if (element) {
          const el = element;
          quietly(() => el.pause());
          quietly(() => el.removeAttribute('src'));
          quietly(() => el.load());
        }
        quietly(() => elementSource?.disconnect());
        quietly(() => out.disconnect());
      }, LOOP_TEARDOWN_MS);
    },
  };
}

/** The track's player, made once from its stored file; null when nothing is stored. */
export function trackElement(track: DeepReadonly<SoundTrack>): Promise<HTMLAudioElement | null> {
  const kept = soundEngine.els[track.id];
  if (kept) return Promise.resolve(kept);
  let pending = pendingElements.get(track.id);
  if (!pending) {
    pending = makeTrackElement(track).finally(() => pendingElements.delete(track.id));
    pendingElements.set(track.id, pending);
  }
  return pending;
}

async function makeTrackElement(track: DeepReadonly<SoundTrack>): Promise<HTMLAudioElement | null> {
  const value = await imageStore.get(String(track.key));
  if (value === null || value === undefined) return null;
  let src: string;
  if (typeof value === 'string') src = value;
  else if (value instanceof Blob) src = URL.createObjectURL(value);
  else if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) src = URL.createObjectURL(new Blob([value as BlobPart]));
  else return null;
  const el = new Audio(src);
  el.preload = 'auto';
  const id = track.id;
  el.addEventListener('ended', () => {
    // A received state or an undo step may have replaced the track's record since the player was made.
    if (el.loop || !sceneTracks().some((t) => t.id === id)) return;
    changeTable({ ambience: true }, (table) => {
      const current = sceneSoundToChange(table).tracks.find((t) => t?.id === id);
      if (current) current.playing = false;
    });
  });
  soundEngine.els[track.id] = el;
  return el;
}

/** Brings the player in line with its track, when the track is still in the displayed scene. */
function driveTrack(el: HTMLAudioElement, track: DeepReadonly<SoundTrack>): void {
  if (!soundEngine.on || !sceneTracks().includes(track)) return;
  el.loop = track.loop !== false;
  el.volume = safeVolume(safeVolume(track.vol, NEW_TRACK_VOLUME) * masterVolume(), 0);
  if (track.playing && el.paused) el.play()?.catch(() => {});
  else if (!track.playing && !el.paused) el.pause();
}

export function applySceneSound(): void {
  const ctx = soundEngine.ctx;
  if (!soundEngine.on || !ctx) return;
  const loops = sceneSound().loops;
  const listed = loopList();
  // A loop whose sound left the library or changed its file must not keep playing the old one.
  for (const [id, loop] of Object.entries(soundEngine.loops)) {
    if (!listed.some((l) => l.id === id) || loop.source !== customSoundKey(id)) {
      loop.stop();
      delete soundEngine.loops[id];
    }
  }
  for (const { id } of listed) {
    const on = Object.hasOwn(loops, id) && loops[id] !== null && loops[id] !== undefined;
    if (on && !soundEngine.loops[id]) soundEngine.loops[id] = startLoop(id);
    const loop = soundEngine.loops[id];
    if (!loop) continue;
    if (!on) {
      loop.stop();
      delete soundEngine.loops[id];
    } else {
      quietly(() => loop.out.gain.setTargetAtTime(safeVolume(loops[id], NEW_LOOP_VOLUME), ctx.currentTime, LOOP_GLIDE));
    }
  }
  const tracks = sceneTracks();
  for (const [id, el] of Object.entries(soundEngine.els)) {
    if (!tracks.some((t) => t.id === id) && !el.paused) el.pause();
  }
  for (const track of tracks) {
    const kept = soundEngine.els[track.id];
    if (kept) driveTrack(kept, track);
    else void trackElement(track).then((el) => el && driveTrack(el, track));
  }
}

export function playSfx(id: string): void {
  const { ctx, master, noise } = soundEngine;
  if (!soundEngine.on || !ctx || !master || !noise) return;
  const key = customSoundKey(id);
  if (key) {
    void decodeSound(key).then((buffer) => {
      if (!buffer) return;
      const src = ctx.createBufferSource();
      src.buffer = buffer;
      src.connect(master);
      src.start();
    });
    return;
  }
  synthesizeSfx(ctx, master, noise, id);
}

export function stopAllSound(): void {
  for (const loop of Object.values(soundEngine.loops)) loop.stop();
  soundEngine.loops = {};
  for (const el of Object.values(soundEngine.els)) if (!el.paused) el.pause();
}

/** The master volume glides to its new value; the tracks follow at the next `applySceneSound`. */
export function glideMaster(volume: number): void {
  const { ctx, master } = soundEngine;
  if (ctx && master) quietly(() => master.gain.setTargetAtTime(volume, ctx.currentTime, 0.1));
}

/** Forgets a track's player (the track left the table). */
export function dropTrackElement(id: string): void {
  const el = soundEngine.els[id];
  if (!el) return;
  quietly(() => el.pause());
  if (el.src.startsWith('blob:')) URL.revokeObjectURL(el.src);
  delete soundEngine.els[id];
}
