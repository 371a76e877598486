// The ambience panel: every participant enables sound and sets his own volume here; the game
// master (and the player of a local table) also sets the scene's weather, loops, effects and tracks.
import { queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, type TableState } from '../core/state';
import { changeTable, type ChangeRecord } from '../core/table-changes';
import { ambienceHtml } from './panelView';
import { releaseSoundFile, setPendingLibraryImport } from './soundFiles';
import { applySceneSound, dropTrackElement, enableSound, glideMaster, playSfx, soundEngine, stopAllSound } from './soundEngine';
import { getSoundLibrary, NEW_LOOP_VOLUME, sceneSound, sceneSoundToChange, soundLibraryToChange } from './soundLibrary';
import { DEFAULT_WEATHER_K, rebuildWeather, weatherOverlay } from './weather';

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
  const { over } = getSoundLibrary();
  if (!Object.hasOwn(over, id)) return;
  const key = over[id]?.key;
  changeTable({ ambience: true }, (table) => void delete soundLibraryToChange(table).over[id]);
  if (key) releaseSoundFile(String(key));
}

function deleteLibrarySound(id: string): void {
  const lib = getSoundLibrary();
  const sound = lib.loops.find((s) => s?.id === id) ?? lib.sfx.find((s) => s?.id === id);
  if (!sound) return;
  changeTable({ ambience: true }, (table) => {
    const changed = soundLibraryToChange(table);
    changed.loops = changed.loops.filter((s) => s?.id !== id);
    changed.sfx = changed.sfx.filter((s) => s?.id !== id);
    delete sceneSoundToChange(table).loops[id];
  });
  releaseSoundFile(String(sound.key));
}

function chooseWeather(type: string): void {
  const k = state.weather?.k;
  changeTable({ ambience: true }, (table) => {
    table.weather = { type, k: typeof k === 'number' && Number.isFinite(k) && k > 0 ? Math.min(1, Math.max(0.1, k)) : DEFAULT_WEATHER_K };
  });
  weatherOverlay.next = 0;
}

function toggleLoop(id: string): void {
  changeTable({ ambience: true }, (table) => {
    const loops = sceneSoundToChange(table).loops;
    if (Object.hasOwn(loops, id)) delete loops[id];
    else loops[id] = NEW_LOOP_VOLUME;
  });
}

function trackAction(button: HTMLElement): boolean {
  const { tplay, tloop, tdel } = button.dataset;
  const id = tplay ?? tloop ?? tdel;
  if (id === undefined) return false;
  const track = sceneSound().tracks.find((t) => t?.id === id);
  if (!track) return true;
  if (tplay !== undefined) {
    if (!soundEngine.on) enableSound();
    const el = soundEngine.els[id];
    // Played again after its end: from the start.
    if (!track.playing && el?.ended) el.currentTime = 0;
  }
  changeTable({ ambience: true }, (table) => {
    const sound = sceneSoundToChange(table);
    const changed = sound.tracks.find((t) => t?.id === id);
    if (!changed) return;
    if (tplay !== undefined) changed.playing = !changed.playing;
    else if (tloop !== undefined) changed.loop = !changed.loop;
    else sound.tracks = sound.tracks.filter((t) => t !== changed);
  });
  if (tdel !== undefined) {
    dropTrackElement(id);
    releaseSoundFile(String(track.key));
  }
  return true;
}

/** A click in the panel: the nearest button, the first rule that applies. */
/**
 * A click that chooses what the scene sounds like is the gesture the browser waits for: the sound
 * starts with it, and "Activer le son" is left for a page where nothing else was clicked.
 */
function hearOnClick(): void {
  if (!soundEngine.on && enableSound()) renderAmbience();
}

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
  } else if (d.libreset !== undefined) {
    resetLibrarySound(d.libreset);
  } else if (d.libdel !== undefined) {
    deleteLibrarySound(d.libdel);
  } else if (d.weather !== undefined) {
    hearOnClick();
    chooseWeather(d.weather);
  } else if (d.loop !== undefined) {
    hearOnClick();
    toggleLoop(d.loop);
  } else if (d.sfx !== undefined) {
    if (!soundEngine.on && enableSound()) renderAmbience();
    playSfx(d.sfx);
  } else {
    trackAction(button);
  }
}

/** Set while a range of the panel moves: the panel is not drawn again under the pointer. */
let rangeMoving = false;

/** What a range of the panel sets in the table; null for a range this participant may not move. */
function rangeChange(vol: string, value: number): ((table: TableState) => void) | null {
  if (vol === 'master') return (table) => void (table.volume = value);
  if (isPlayerView()) return null;
  if (vol === 'weather') return (table) => void (table.weather = { type: table.weather?.type ?? 'none', k: Math.max(0.1, value) });
  if (vol.startsWith('loop:')) return (table) => void (sceneSoundToChange(table).loops[vol.slice(5)] = value);
  if (vol.startsWith('trk:')) {
    const id = vol.slice(4);
    if (!sceneSound().tracks.some((t) => t?.id === id)) return null;
    return (table) => {
      const track = sceneSoundToChange(table).tracks.find((t) => t?.id === id);
      if (track) track.vol = value;
    };
  }
  return null;
}

/** A range moved: the value is set, heard at once, and saved on every step. */
export function onAmbienceInput(event: Event): void {
  const input = event.target as HTMLInputElement | null;
  const vol = input?.dataset?.vol;
  if (!input || vol === undefined) return;
  const value = Math.min(1, Math.max(0, Number(input.value) / 100));
  if (!Number.isFinite(value)) return;
  const change = rangeChange(vol, value);
  if (!change) return;
  if (vol === 'master') glideMaster(value);
  rangeMoving = true;
  try {
    changeTable({ ambience: true }, change);
  } finally {
    rangeMoving = false;
  }
}

/** The scene's sound, its weather and the panel follow a change of the table. */
export function followAmbienceChange(change: ChangeRecord): void {
  if (!change.ambience && !change.scene && !change.whole) return;
  applySceneSound();
  // A table coming in: the weather starts anew (another scene restarts it as it is drawn).
  if (change.whole) rebuildWeather();
  if (!rangeMoving) renderAmbience();
}
