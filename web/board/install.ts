// Start-up of the board: its own layers of the frame, its tools and the routines that show it.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { onTableChange, touchesTokens } from '../core/table-changes';
import { fitView, resizeCanvas } from './canvas';
import { registerFrameLayers } from './frame';
import { startBoard } from './start';
import { installTokenTools } from './tokenToolsInstall';
import { restoreViewMemory, showStoredView, startViewMemory } from './viewMemory';
import { registerToolHandler, TOOL_HANDLER_ORDER, toolPointerCancel, toolPointerDown, toolPointerMove, toolPointerUp } from './toolDispatch';
import { drawLabelBox } from './markDraw';
import { registerMarkLayers } from './markLayers';
import { bindMarkButtons, markToolHandler } from './markTools';
import { bindNoteEditor } from './noteEditor';
import { bindToolbar, renderToolbar, toolbarShows } from './toolbar';
import { drawPings, receivePing, sendPing } from './pings';
import { applyCameraLock, bindCameraPanel, cameraPickHandler, followCameraLock, followGmCamera, isCameraLocked, stepCamera } from './camera';
import { renderTargetChip } from './targets';

export function install(): void {
  registerFrameLayers();
  registerMarkLayers();
  registerBoardLayer(BOARD_LAYER_ORDER.pings, drawPings);
  registerToolHandler(TOOL_HANDLER_ORDER.cameraPick, cameraPickHandler);
  registerToolHandler(TOOL_HANDLER_ORDER.marks, markToolHandler);
  provideRoutine('startBoard', startBoard);
  provideRoutine('resizeCanvas', resizeCanvas);
  provideRoutine('fitView', fitView);
  installTokenTools();
  provideRoutine('restoreViewMemory', restoreViewMemory);
  provideRoutine('showStoredView', showStoredView);
  startViewMemory();
  provideRoutine('toolPointerDown', toolPointerDown);
  provideRoutine('toolPointerMove', toolPointerMove);
  provideRoutine('toolPointerUp', toolPointerUp);
  provideRoutine('toolPointerCancel', toolPointerCancel);
  provideRoutine('renderToolbar', renderToolbar);
  provideRoutine('drawLabelBox', drawLabelBox);
  provideRoutine('sendPing', sendPing);
  provideRoutine('receivePing', receivePing);
  provideRoutine('stepCamera', stepCamera);
  provideRoutine('isCameraLocked', isCameraLocked);
  provideRoutine('followGmCamera', followGmCamera);
  provideRoutine('applyCameraLock', applyCameraLock);
  bindToolbar();
  bindMarkButtons();
  bindNoteEditor();
  bindCameraPanel();
  onTableChange((change) => {
    if (toolbarShows(change)) renderToolbar();
    if (change.scene || change.whole) followCameraLock();
    // A target hidden or removed, by this user or by a received table, leaves the chip.
    if (touchesTokens(change)) renderTargetChip();
  });
}
