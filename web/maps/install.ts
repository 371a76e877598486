// Start-up of the maps: their layers of the board frame, the demonstration crypt, the file
// inputs, the scene list, and what follows a change of the table: the map images, the map
// selection, the map panel and the scene list.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { state, ui } from '../core/state';
import { onTableChange, type ChangeRecord } from '../core/table-changes';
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
import { bindEditorPlacement } from './editorPlacement';

function followTableChange(change: ChangeRecord): void {
  const shown = change.whole || change.scene;
  // A whole table coming in may lack the chosen map: the editor starts with none.
  if (change.whole) ui.selectedMapId = null;
  if (shown) reloadMapImages();
  if (shown || change.maps || change.geometry || change.lights) renderMapPanel();
  // The list counts each scene's maps and tokens.
  if (shown || change.maps || change.tokens === 'all') renderScenes();
}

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
  bindEditorPlacement();
  onTableChange(followTableChange);
  window.addEventListener('pointermove', (e) => (pointerKeys.shiftHeld = e.shiftKey), true);
}
