// Start-up of the maps: their layers of the board frame, the demonstration crypt, the file
// inputs, the scene list, and the reloading of map images and of the map selection after the table changes.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { state, ui } from '../core/state';
import { drawBackdrop, drawGrid, drawMaps } from './mapDrawing';
import { fillDemoCrypt } from './demoTable';
import { reloadMapImages } from './mapImages';
import { bindMapInputs } from './mapImport';
import { bindSceneList, renderScenes } from './sceneList';
import { movePlayer } from './scenes';
import { playSceneTransition } from './sceneTransition';

export function install(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.backdrop, drawBackdrop);
  registerBoardLayer(BOARD_LAYER_ORDER.maps, drawMaps);
  registerBoardLayer(BOARD_LAYER_ORDER.grid, (ctx) => {
    if (state.grid) drawGrid(ctx);
  });
  provideRoutine('fillDemoCrypt', fillDemoCrypt);
  provideRoutine('reloadMapImages', reloadMapImages);
  provideRoutine('clearEditorMapSelection', () => {
    ui.selectedMapId = null;
  });
  provideRoutine('renderScenes', renderScenes);
  provideRoutine('playSceneTransition', playSceneTransition);
  provideRoutine('movePlayer', movePlayer);
  bindMapInputs();
  bindSceneList();
}
