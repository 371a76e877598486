// Start-up of the ambience: the weather layer, the panel's handlers, the routines other features
// call through the registry, and the scene's sound, weather and panel following the table.
import { requestMotionFrame } from '../core/board-frames';
import '../style/ambience.css';
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { queryElement } from '../core/helpers';
import { guardInnerHtml } from '../core/markup-guard';
import { provideRoutine, routines } from '../core/routines';
import { reducedMotion, state } from '../core/state';
import { onTableChange } from '../core/table-changes';
import { testSeam } from '../core/test-seam';
import { getCanvasRect } from '../board/canvas';
import { getPanelInsets } from '../core/layout';
import { followAmbienceChange, hideAmbience, onAmbienceClick, onAmbienceInput, renderAmbience, toggleAmbience } from './panel';
import { importLibrarySound, importTrack } from './soundFiles';
import { applySceneSound, playSfx, soundEngine } from './soundEngine';
import { drawWeather, rebuildWeather, resetWeather } from './weather';
import { onEscape } from '../core/escape-key';

let shownScene: string | undefined;

/** The weather of the displayed scene; a scene just shown waits its 4 s for the first stroke. */
function drawSceneWeather(ctx: CanvasRenderingContext2D, now: number): void {
  if (state.scene !== shownScene) {
    shownScene = state.scene;
    resetWeather();
  }
  drawWeather(ctx, state.weather, now, getCanvasRect(), !reducedMotion, getPanelInsets());
  // Falling rain, snow and embers move on every frame; still weather needs none.
  if (!reducedMotion && state.weather?.type && state.weather.type !== 'none') requestMotionFrame();
}

function bindFileInput(selector: string, onFile: (file: File | undefined) => void): void {
  const input = queryElement<HTMLInputElement>(selector);
  input?.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    onFile(file);
  });
}

export function install(): void {
  if (testSeam) testSeam.sound = soundEngine;
  provideRoutine('applySceneSound', applySceneSound);
  provideRoutine('rebuildWeather', rebuildWeather);
  provideRoutine('renderAmbience', renderAmbience);
  provideRoutine('hideAmbience', hideAmbience);
  provideRoutine('playSfx', playSfx);
  provideRoutine('drawWeather', drawSceneWeather);
  // Through the registry, so that the diagnostics can time the weather.
  registerBoardLayer(BOARD_LAYER_ORDER.weather, (ctx, time) => routines.drawWeather(ctx, time));

  const body = queryElement('#ambBody');
  guardInnerHtml(body);
  body?.addEventListener('click', onAmbienceClick);
  body?.addEventListener('input', onAmbienceInput);
  queryElement('#soundBtn')?.addEventListener('click', toggleAmbience);
  queryElement('#ambClose')?.addEventListener('click', hideAmbience);
  onEscape('panel', () => {
    if (queryElement('#ambPanel')?.hidden !== false) return false;
    hideAmbience();
    return true;
  });
  // Seen before the scenes button's own handler: the two panels never show together.
  queryElement('#scenesBtn')?.addEventListener('click', hideAmbience, { capture: true });
  bindFileInput('#soundfile', (file) => file && void importTrack(file));
  bindFileInput('#libfile', (file) => void importLibrarySound(file));
  onTableChange(followAmbienceChange);
  renderAmbience();
}
