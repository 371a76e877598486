import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine, routines } from '../core/routines';
import { session } from '../core/session';
import { writableTable as state } from '../core/state';
import { onTableChange } from '../core/table-changes';
import { imageStore } from '../maps/imageStore';
import { followAmbienceChange, onAmbienceClick, onAmbienceInput, renderAmbience } from './panel';
import { importLibrarySound, importTrack, isSoundKeyUsed, MAX_SOUND_FILE, releaseSoundFile, setPendingLibraryImport, TOO_HEAVY } from './soundFiles';
import { soundEngine } from './soundEngine';
import { libraryName, trackName } from './soundLibrary';
import { weatherOverlay } from './weather';

const saved = { doSave: routines.doSave, showSystemLine: routines.showSystemLine, isAssetKeyHeld: routines.isAssetKeyHeld };
let lines: string[];
let saves: number;

function mountPanel(): HTMLElement {
  document.body.innerHTML =
    '<button id="soundBtn"></button><div id="ambPanel"><button id="ambClose"></button><div id="ambBody"></div></div><input type="file" id="libfile">';
  const body = document.querySelector<HTMLElement>('#ambBody')!;
  body.addEventListener('click', onAmbienceClick);
  body.addEventListener('input', onAmbienceInput);
  renderAmbience();
  return body;
}

// As the start-up wires it: the panel follows the table.
onTableChange(followAmbienceChange);

const click = (body: HTMLElement, selector: string) => body.querySelector<HTMLElement>(selector)!.click();

function fileOf(name: string, size: number): File {
  const file = new File(['x'], name, { type: 'audio/mpeg' });
  Object.defineProperty(file, 'size', { value: size });
  return file;
}

beforeEach(() => {
  lines = [];
  saves = 0;
  provideRoutine('showSystemLine', (html) => void lines.push(html));
  provideRoutine('doSave', () => void saves++);
  session.role = 'local';
  Object.assign(soundEngine, { ctx: null, master: null, on: false, loops: {}, els: {}, bufs: {}, edit: false });
  state.sound = { loops: {}, tracks: [] };
  state.soundLib = { over: {}, loops: [], sfx: [] };
  state.weather = { type: 'none', k: 0 };
  state.scenes = [];
});

afterEach(() => {
  Object.assign(routines, saved);
  session.role = 'local';
  vi.restoreAllMocks();
});

describe('the panel per role', () => {
  it('a player sees only his sound switch and the legend, and cannot change the scene', () => {
    session.role = 'player';
    const body = mountPanel();
    expect(body.querySelectorAll('button').length).toBe(1);
    expect(body.textContent).toContain('Activer le son');
    expect(body.textContent).toContain('choisies par le maître du jeu');
    expect(body.querySelector('[data-weather]')).toBeNull();
    const fake = document.createElement('button');
    fake.dataset.weather = 'storm';
    body.append(fake);
    fake.click();
    expect(state.weather.type).toBe('none');
    expect(saves).toBe(0);
  });

  it('the game master sees weather, loops, effects and tracks', () => {
    const body = mountPanel();
    expect(body.querySelectorAll('[data-weather]').length).toBe(6);
    expect(body.querySelectorAll('[data-loop]').length).toBe(6);
    expect(body.querySelectorAll('[data-sfx]').length).toBe(7);
    expect(body.textContent).toContain('Aucun son importé dans cette scène.');
    expect(body.querySelector('[data-vol="weather"]')).toBeNull();
  });
});

describe('panel clicks', () => {
  it('the first weather of a scene takes k 0.6, the next keeps the intensity and restarts the lightning clock', () => {
    const body = mountPanel();
    weatherOverlay.next = 1234;
    click(body, '[data-weather="rain"]');
    expect(state.weather).toEqual({ type: 'rain', k: 0.6 });
    expect(weatherOverlay.next).toBe(0);
    const range = body.querySelector<HTMLInputElement>('[data-vol="weather"]')!;
    range.value = '35';
    range.dispatchEvent(new Event('input', { bubbles: true }));
    click(body, '[data-weather="snow"]');
    expect(state.weather).toEqual({ type: 'snow', k: 0.35 });
    expect(saves).toBe(3);
  });

  it('a loop turned on gets 0.5 and an enabled range; turned off, a disabled range at 50', () => {
    const body = mountPanel();
    click(body, '[data-loop="fire"]');
    expect(state.sound.loops.fire).toBe(0.5);
    expect(body.querySelector<HTMLInputElement>('[data-vol="loop:fire"]')!.disabled).toBe(false);
    click(body, '[data-loop="fire"]');
    const range = body.querySelector<HTMLInputElement>('[data-vol="loop:fire"]')!;
    expect(state.sound.loops).toEqual({});
    expect(range.disabled).toBe(true);
    expect(range.value).toBe('50');
  });

  it('without Web Audio, enabling sound says so and stays off', () => {
    const body = mountPanel();
    click(body, '[data-act="on"]');
    expect(lines).toEqual(['Ce navigateur ne permet pas de jouer du son ici.']);
    expect(soundEngine.on).toBe(false);
  });
});

describe('sound files', () => {
  it.each([
    ['a__b-c.mp3', 'a b c'],
    ['.mp3', 'Son'],
    ['Orage lointain.v2.ogg', 'Orage lointain.v2'],
    ['x'.repeat(60) + '.wav', 'x'.repeat(40)],
  ])('the library names %s "%s"', (file, name) => {
    expect(libraryName(file)).toBe(name);
  });

  it('a track keeps 50 characters of its name', () => {
    expect(trackName('y'.repeat(70) + '.mp3')).toHaveLength(50);
  });

  it('refuses a file of 40 MiB and one byte, and takes one of 40 MiB', async () => {
    const put = vi.spyOn(imageStore, 'put').mockResolvedValue(true);
    await importTrack(fileOf('big.mp3', MAX_SOUND_FILE + 1));
    expect(lines).toEqual([TOO_HEAVY]);
    expect(put).not.toHaveBeenCalled();
    await importTrack(fileOf('Thème.mp3', MAX_SOUND_FILE));
    expect(state.sound.tracks).toMatchObject([{ name: 'Thème', vol: 0.6, loop: true, playing: false }]);
    expect(lines[1]).toBe('Le son <b>Thème</b> est ajouté à la scène.');
  });

  it('a refused store leaves the state as it was', async () => {
    vi.spyOn(imageStore, 'put').mockResolvedValue(false);
    setPendingLibraryImport({ mode: 'newloop' });
    await importLibrarySound(fileOf('forge.mp3', 10));
    expect(state.soundLib.loops).toEqual([]);
    expect(lines).toEqual(['Ce son n’a pas pu être enregistré dans ce navigateur.']);
  });

  it('replacing a built-in sound names it and lets the previous file go', async () => {
    vi.spyOn(imageStore, 'put').mockResolvedValue(true);
    const del = vi.spyOn(imageStore, 'del').mockResolvedValue();
    provideRoutine('isAssetKeyHeld', () => false);
    state.soundLib.over.rain = { key: 'libOld', name: 'Vieille pluie' };
    setPendingLibraryImport({ mode: 'over', k: 'rain' });
    await importLibrarySound(fileOf('averse.mp3', 10));
    expect(state.soundLib.over.rain.name).toBe('averse');
    expect(del).toHaveBeenCalledWith('libOld');
    expect(lines).toEqual(['Le son « Pluie » est remplacé par <b>averse</b>.']);
  });

  it.each([
    ['another scene has a track on it', () => (state.scenes = [{ id: 'sc2', name: 'B', pjPos: {}, view: null, sound: { loops: {}, tracks: [{ id: 't', key: 'k1', name: 'n', vol: 1, loop: true, playing: false }] } }]), true],
    ['the library has it', () => state.soundLib.sfx.push({ id: 'cs1', name: 'n', key: 'k1' }), true],
    ['an undo step holds it', () => provideRoutine('isAssetKeyHeld', (key) => key === 'k1'), true],
    ['nothing refers to it', () => provideRoutine('isAssetKeyHeld', () => false), false],
  ])('a sound file is deleted only when nothing refers to it: %s', (_, arrange, kept) => {
    const del = vi.spyOn(imageStore, 'del').mockResolvedValue();
    provideRoutine('isAssetKeyHeld', () => false);
    arrange();
    expect(isSoundKeyUsed('k1') || routines.isAssetKeyHeld('k1')).toBe(kept);
    releaseSoundFile('k1');
    expect(del).toHaveBeenCalledTimes(kept ? 0 : 1);
  });

  it('deleting an added loop removes it from the scene and the library', () => {
    vi.spyOn(imageStore, 'del').mockResolvedValue();
    soundEngine.edit = true;
    state.soundLib.loops = [{ id: 'cl1', name: 'Forge', key: 'libF' }];
    state.sound.loops = { cl1: 0.5 };
    const body = mountPanel();
    expect(body.textContent).toContain('perso');
    click(body, '[data-libdel="cl1"]');
    expect(state.soundLib.loops).toEqual([]);
    expect(state.sound.loops).toEqual({});
    expect(body.querySelector('[data-loop="cl1"]')).toBeNull();
  });
});
