// Start-up of the maps: their layers of the board frame, the demonstration crypt, the file
// inputs, the scene list, and the reloading of map images and of the map selection after the table changes.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { state, ui } from '../core/state';
import { drawBackdrop, drawGrid, drawMaps } from './mapDrawing';
import { fillDemoCrypt, placeDemoCrypt } from './demoTable';
import { reloadMapImages } from './mapImages';
import { bindMapInputs } from './mapImport';
import { bindSceneList, renderScenes } from './sceneList';
import { movePlayer } from './scenes';
import { playSceneTransition } from './sceneTransition';
import { registerToolHandler, TOOL_HANDLER_ORDER } from '../board/toolDispatch';
import { drawMapToolOverlay, mapToolHandler, pointerKeys } from './mapTool';
import { bindMapPanel, renderMapPanel } from './mapPanel';

export function install(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.backdrop, drawBackdrop);
  registerBoardLayer(BOARD_LAYER_ORDER.maps, drawMaps);
  registerBoardLayer(BOARD_LAYER_ORDER.grid, (ctx) => {
    if (state.grid) drawGrid(ctx);
  });
  provideRoutine('fillDemoCrypt', fillDemoCrypt);
  provideRoutine('placeDemoCrypt', placeDemoCrypt);
  provideRoutine('reloadMapImages', reloadMapImages);
  provideRoutine('clearEditorMapSelection', () => {
    ui.selectedMapId = null;
  });
  provideRoutine('renderScenes', renderScenes);
  provideRoutine('playSceneTransition', playSceneTransition);
  provideRoutine('movePlayer', movePlayer);
  bindMapInputs();
  bindSceneList();
  registerToolHandler(TOOL_HANDLER_ORDER.mapTool, mapToolHandler);
  // Just above the editor's overlays, so that no map's label hides the knob.
  registerBoardLayer(BOARD_LAYER_ORDER.editorOverlays + 1, drawMapToolOverlay);
  provideRoutine('renderMapPanel', renderMapPanel);
  bindMapPanel();
  window.addEventListener('pointermove', (e) => (pointerKeys.shiftHeld = e.shiftKey), true);
}
