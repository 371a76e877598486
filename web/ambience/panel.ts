// The ambience panel: every participant enables sound and sets his own volume here; the game
// master (and the player of a local table) also sets the scene's weather, loops, effects and tracks.
import { queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import { commitChange } from '../core/table-changes';
import { ambienceHtml } from './panelView';
import { releaseSoundFile, setPendingLibraryImport } from './soundFiles';
import { applySceneSound, dropTrackElement, enableSound, glideMaster, playSfx, restartLoop, soundEngine, stopAllSound } from './soundEngine';
import { getSoundLibrary, NEW_LOOP_VOLUME, sceneSound } from './soundLibrary';
import { DEFAULT_WEATHER_K, weatherOverlay } from './weather';

export const NO_WEB_AUDIO = 'Ce navigateur ne permet pas de jouer du son ici.';

const isPlayerView = () => session.role === 'player';

function panel(): HTMLElement | null {
  return queryElement('#ambPanel');
}

export function renderAmbience(): void {
  const shown = !!panel() && !panel()!.hidden;
  queryElement('#soundBtn')?.setAttribute('aria-pressed', String(shown));
  const body = queryElement('#ambBody');
  if (!shown || !body) return;
  body.innerHTML = ambienceHtml({ player: isPlayerView(), on: soundEngine.on, edit: soundEngine.edit, sound: sceneSound(), weather: state.weather });
}

export function hideAmbience(): void {
  const p = panel();
  if (p) p.hidden = true;
  renderAmbience();
}

/** #soundBtn: the panel opens alone, never beside the scenes panel. */
export function toggleAmbience(): void {
  const p = panel();
  if (!p) return;
  p.hidden = !p.hidden;
  if (!p.hidden) {
    const scenes = queryElement('#scenesPanel');
    if (scenes) scenes.hidden = true;
    routines.renderScenes();
  }
  renderAmbience();
}


function pickLibraryFile(pending: Parameters<typeof setPendingLibraryImport>[0]): void {
  setPendingLibraryImport(pending);
  queryElement<HTMLInputElement>('#libfile')?.click();
}

function resetLibrarySound(id: string): void {
  const lib = getSoundLibrary();
  if (!Object.hasOwn(lib.over, id)) return;
  const key = lib.over[id]?.key;
  delete lib.over[id];
  if (key) releaseSoundFile(String(key));
  restartLoop(id);
}

function deleteLibrarySound(id: string): void {
  const lib = getSoundLibrary();
  const sound = lib.loops.find((s) => s?.id === id) ?? lib.sfx.find((s) => s?.id === id);
  if (!sound) return;
  lib.loops = lib.loops.filter((s) => s?.id !== id);
  lib.sfx = lib.sfx.filter((s) => s?.id !== id);
  delete sceneSound().loops[id];
  releaseSoundFile(String(sound.key));
  restartLoop(id);
}

function chooseWeather(type: string): void {
  const k = state.weather?.k;
  state.weather = { type, k: typeof k === 'number' && Number.isFinite(k) && k > 0 ? Math.min(1, Math.max(0.1, k)) : DEFAULT_WEATHER_K };
  weatherOverlay.next = 0;
}

function toggleLoop(id: string): void {
  const loops = sceneSound().loops;
  if (Object.hasOwn(loops, id)) delete loops[id];
  else loops[id] = NEW_LOOP_VOLUME;
  applySceneSound();
}

function trackAction(button: HTMLElement): boolean {
  const { tplay, tloop, tdel } = button.dataset;
  const id = tplay ?? tloop ?? tdel;
  if (id === undefined) return false;
  const sound = sceneSound();
  const track = sound.tracks.find((t) => t?.id === id);
  if (!track) return true;
  if (tplay !== undefined) {
    if (!soundEngine.on) enableSound();
    track.playing = !track.playing;
    const el = soundEngine.els[id];
    if (track.playing && el?.ended) el.currentTime = 0;
    applySceneSound();
  } else if (tloop !== undefined) {
    track.loop = !track.loop;
    applySceneSound();
  } else {
    sound.tracks = sound.tracks.filter((t) => t !== track);
    dropTrackElement(id);
    releaseSoundFile(String(track.key));
  }
  renderAmbience();
  commitChange();
  return true;
}

/** A click in the panel: the nearest button, the first rule that applies. */
export function onAmbienceClick(event: Event): void {
  const button = (event.target as Element | null)?.closest<HTMLElement>('button');
  if (!button) return;
  const d = button.dataset;
  if (d.act === 'on') {
    if (!enableSound()) routines.showSystemLine(NO_WEB_AUDIO);
    renderAmbience();
    return;
  }
  if (d.act === 'mute') {
    soundEngine.on = false;
    stopAllSound();
    renderAmbience();
    return;
  }
  // The scene's sound is the game master's: a player only turns his own sound on and off.
  if (isPlayerView()) return;
  if (d.act === 'edit') {
    soundEngine.edit = !soundEngine.edit;
    renderAmbience();
  } else if (d.act === 'newloop' || d.act === 'newsfx') {
    pickLibraryFile({ mode: d.act });
  } else if (d.lib !== undefined) {
    pickLibraryFile({ mode: 'over', k: d.lib });
  } else if (d.libreset !== undefined || d.libdel !== undefined) {
    if (d.libreset !== undefined) resetLibrarySound(d.libreset);
    else deleteLibrarySound(d.libdel!);
    renderAmbience();
    commitChange();
  } else if (d.weather !== undefined) {
    chooseWeather(d.weather);
    renderAmbience();
    commitChange();
  } else if (d.loop !== undefined) {
    toggleLoop(d.loop);
    renderAmbience();
    commitChange();
  } else if (d.sfx !== undefined) {
    if (!soundEngine.on && enableSound()) renderAmbience();
    playSfx(d.sfx);
  } else {
    trackAction(button);
  }
}

/** A range moved: the value is set, heard at once, and saved on every step. */
export function onAmbienceInput(event: Event): void {
  const input = event.target as HTMLInputElement | null;
  const vol = input?.dataset?.vol;
  if (!input || vol === undefined) return;
  const value = Math.min(1, Math.max(0, Number(input.value) / 100));
  if (!Number.isFinite(value)) return;
  if (vol === 'master') {
    state.volume = value;
    glideMaster(value);
    applySceneSound();
  } else if (isPlayerView()) {
    return;
  } else if (vol === 'weather') {
    state.weather = { type: state.weather?.type ?? 'none', k: Math.max(0.1, value) };
  } else if (vol.startsWith('loop:')) {
    sceneSound().loops[vol.slice(5)] = value;
    applySceneSound();
  } else if (vol.startsWith('trk:')) {
    const track = sceneSound().tracks.find((t) => t?.id === vol.slice(4));
    if (!track) return;
    track.vol = value;
    applySceneSound();
  } else {
    return;
  }
  commitChange();
}
