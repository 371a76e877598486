// The sounds a table can play: the built-in loops and effects, the campaign's own files that
// replace or add to them, and the scene's sound state read so that no audio parameter throws.
import { state, type TableState } from '../core/state';
import type { CustomSound, SceneSound, SoundLibrary, SoundTrack } from '../model/ambience';
import type { DeepReadonly } from '../model/readonly';

export interface SoundEntry {
  id: string;
  name: string;
}

export const BUILTIN_LOOPS: readonly (SoundEntry & { file: string })[] = [
  { id: 'rain', name: 'Pluie', file: '/sons/pluie.mp3' },
  { id: 'wind', name: 'Vent', file: '/sons/vent.mp3' },
  { id: 'fire', name: 'Feu de camp', file: '/sons/feu.mp3' },
  { id: 'cave', name: 'Grotte', file: '/sons/grotte.mp3' },
  { id: 'river', name: 'Rivière', file: '/sons/riviere.mp3' },
  { id: 'night', name: 'Nuit', file: '/sons/nuit.mp3' },
];

export const BUILTIN_SFX: readonly SoundEntry[] = [
  { id: 'thunder', name: 'Tonnerre' },
  { id: 'sword', name: 'Épée' },
  { id: 'door', name: 'Porte' },
  { id: 'explosion', name: 'Explosion' },
  { id: 'bell', name: 'Cloche' },
  { id: 'magic', name: 'Magie' },
  { id: 'dice', name: 'Dés' },
];

export const DEFAULT_MASTER_VOLUME = 0.7;
/** A loop turned on starts at half volume. */
export const NEW_LOOP_VOLUME = 0.5;
export const NEW_TRACK_VOLUME = 0.6;
const LIBRARY_NAME_MAX = 40;
const TRACK_NAME_MAX = 50;

function isRecord(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

/** The campaign's library; what is missing or unreadable in it reads as empty. */
export function getSoundLibrary(): DeepReadonly<SoundLibrary> {
  const lib: unknown = state.soundLib;
  const l = isRecord(lib) ? (lib as DeepReadonly<Partial<SoundLibrary>>) : {};
  return { over: isRecord(l.over) ? l.over : {}, loops: Array.isArray(l.loops) ? l.loops : [], sfx: Array.isArray(l.sfx) ? l.sfx : [] };
}

/** The library of a table being changed, made whole in place so that it can be edited. */
export function soundLibraryToChange(table: TableState): SoundLibrary {
  if (!isRecord(table.soundLib)) table.soundLib = { over: {}, loops: [], sfx: [] };
  const l = table.soundLib;
  if (!isRecord(l.over)) l.over = {};
  if (!Array.isArray(l.loops)) l.loops = [];
  if (!Array.isArray(l.sfx)) l.sfx = [];
  return l;
}

const named = (sounds: readonly DeepReadonly<CustomSound>[]): SoundEntry[] => sounds.filter(isRecord).map((s) => ({ id: String(s.id), name: String(s.name) }));

export function loopList(): SoundEntry[] {
  return [...BUILTIN_LOOPS.map(({ id, name }) => ({ id, name })), ...named(getSoundLibrary().loops)];
}

export function sfxList(): SoundEntry[] {
  return [...BUILTIN_SFX, ...named(getSoundLibrary().sfx)];
}

export function customSoundKey(id: string): string | null {
  const lib = getSoundLibrary();
  const over = Object.hasOwn(lib.over, id) ? lib.over[id] : undefined;
  if (isRecord(over) && over.key) return String(over.key);
  const added = lib.loops.find((s) => s?.id === id) ?? lib.sfx.find((s) => s?.id === id);
  return added?.key ? String(added.key) : null;
}

export function isLibraryAddition(id: string): boolean {
  const lib = getSoundLibrary();
  return lib.loops.some((s) => s?.id === id) || lib.sfx.some((s) => s?.id === id);
}

/** A volume as an audio parameter takes it: finite and within 0–1, else the fallback. */
export function safeVolume(value: unknown, fallback: number): number {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return Math.min(1, Math.max(0, v));
}

/** The page's master volume, 0.7 when absent or unreadable. */
export function masterVolume(): number {
  return safeVolume(state.volume, DEFAULT_MASTER_VOLUME);
}

/** The displayed scene's sounds; what is missing or unreadable in them reads as none. */
export function sceneSound(): DeepReadonly<SceneSound> {
  const sound: unknown = state.sound;
  const s = isRecord(sound) ? (sound as DeepReadonly<Partial<SceneSound>>) : {};
  return { loops: isRecord(s.loops) ? s.loops : {}, tracks: Array.isArray(s.tracks) ? s.tracks : [] };
}

/** The displayed scene's sounds in a table being changed, made whole in place so that they can be edited. */
export function sceneSoundToChange(table: TableState): SceneSound {
  if (!isRecord(table.sound)) table.sound = { loops: {}, tracks: [] };
  const s = table.sound;
  if (!isRecord(s.loops)) s.loops = {};
  if (!Array.isArray(s.tracks)) s.tracks = [];
  return s;
}

/** The scene's tracks that can be played; a malformed entry is skipped, not repaired. */
export function sceneTracks(): DeepReadonly<SoundTrack>[] {
  return sceneSound().tracks.filter((t) => isRecord(t) && typeof t.id === 'string');
}

/** The file's name without its last extension. */
function baseName(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return dot < 0 ? fileName : fileName.slice(0, dot);
}

export function trackName(fileName: string): string {
  return baseName(fileName).slice(0, TRACK_NAME_MAX);
}

/** Runs of "_" and "-" read as one blank; a name left empty is "Son". */
export function libraryName(fileName: string): string {
  return baseName(fileName).replace(/[_-]+/g, ' ').slice(0, LIBRARY_NAME_MAX) || 'Son';
}

/** The label of a built-in loop or effect. */
export function builtinLabel(id: string): string {
  return (BUILTIN_LOOPS.find((s) => s.id === id) ?? BUILTIN_SFX.find((s) => s.id === id))?.name ?? id;
}
