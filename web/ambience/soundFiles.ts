// Sound files of the table: imported into the image store, and let go only once nothing refers to them.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { state } from '../core/state';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { imageStore } from '../maps/imageStore';
import type { SceneSound } from '../model/ambience';
import type { DeepReadonly } from '../model/readonly';
import { soundEngine } from './soundEngine';
import { builtinLabel, getSoundLibrary, libraryName, NEW_TRACK_VOLUME, sceneSoundToChange, soundLibraryToChange, trackName } from './soundLibrary';

export const MAX_SOUND_FILE = 40 * 1024 * 1024;
export const TOO_HEAVY = 'Ce fichier audio est trop lourd (40 Mo maximum).';
export const NOT_STORED = 'Ce son n’a pas pu être enregistré dans ce navigateur.';

export type LibraryImport = { mode: 'newloop' } | { mode: 'newsfx' } | { mode: 'over'; k: string };

/** What the next file of #libfile is for. */
export let pendingLibraryImport: LibraryImport | null = null;

export function setPendingLibraryImport(pending: LibraryImport | null): void {
  pendingLibraryImport = pending;
}

const tracksOf = (sound: DeepReadonly<SceneSound> | undefined) => (sound && Array.isArray(sound.tracks) ? sound.tracks : []);

/** Whether a scene's track or the campaign's library still refers to the key (scenes may share keys). */
export function isSoundKeyUsed(key: string): boolean {
  const scenes = (state.scenes ?? []).map((scene) => scene?.sound);
  if ([state.sound, ...scenes].some((sound) => tracksOf(sound).some((t) => t?.key === key))) return true;
  const lib = getSoundLibrary();
  return Object.values(lib.over).some((o) => o?.key === key) || [...lib.loops, ...lib.sfx].some((s) => s?.key === key);
}

/**
 * Deletes a removed sound's file once no scene, the library, an undo step or a stored version
 * refers to it: undoing the removal must bring the sound back with its file.
 */
export function releaseSoundFile(key: string): void {
  if (isSoundKeyUsed(key) || routines.isAssetKeyHeld(key)) return;
  void imageStore.del(key);
  delete soundEngine.bufs[key];
}

function tooHeavy(file: File): boolean {
  if (file.size <= MAX_SOUND_FILE) return false;
  routines.showSystemLine(TOO_HEAVY);
  return true;
}

/** Imports a file as a track of the displayed scene; it starts paused. */
export async function importTrack(file: File): Promise<void> {
  if (tooHeavy(file)) return;
  const key = makeId('snd');
  const track = { id: makeId('tr'), key, name: trackName(file.name), vol: NEW_TRACK_VOLUME, loop: true, playing: false };
  if (!(await imageStore.put(key, file))) {
    routines.showSystemLine(NOT_STORED);
    return;
  }
  changeTable({ ambience: true }, (table) => void sceneSoundToChange(table).tracks.push(track));
  routines.showSystemLine('Le son <b>' + escapeHtml(track.name) + '</b> est ajouté à la scène.');
}

/** Imports a file into the library: a replacement of a built-in sound, or a new loop or effect. */
export async function importLibrarySound(file: File | undefined): Promise<void> {
  const pending = pendingLibraryImport;
  pendingLibraryImport = null;
  if (!file || !pending) return;
  if (tooHeavy(file)) return;
  const key = makeId('lib');
  const name = libraryName(file.name);
  if (!(await imageStore.put(key, file))) {
    routines.showSystemLine(NOT_STORED);
    return;
  }
  const bold = '<b>' + escapeHtml(name) + '</b>';
  if (pending.mode === 'over') {
    const { over } = getSoundLibrary();
    const previous = Object.hasOwn(over, pending.k) ? over[pending.k]?.key : undefined;
    // The loop's new file takes its place in the scene's sound at once.
    changeTable({ ambience: true }, (table) => void (soundLibraryToChange(table).over[pending.k] = { key, name }));
    if (previous) releaseSoundFile(previous);
    routines.showSystemLine('Le son « ' + escapeHtml(builtinLabel(pending.k)) + ' » est remplacé par ' + bold + '.');
  } else if (pending.mode === 'newloop') {
    changeTable({ ambience: true }, (table) => void soundLibraryToChange(table).loops.push({ id: makeId('cl'), name, key }));
    routines.showSystemLine('Nouvelle ambiance ' + bold + ' ajoutée.');
  } else {
    changeTable({ ambience: true }, (table) => void soundLibraryToChange(table).sfx.push({ id: makeId('cs'), name, key }));
    routines.showSystemLine('Nouvel effet ' + bold + ' ajouté.');
  }
}
