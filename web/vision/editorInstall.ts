// Start-up of the map editor: its panel and keys, its board overlay and its place among the
// board's tool handlers (before the map tool, the fog brush and the marks).
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { ui } from '../core/state';
import { onTableChange } from '../core/table-changes';
import { registerToolHandler, TOOL_HANDLER_ORDER } from '../board/toolDispatch';
import { drawEditorOverlays } from './editorOverlays';
import { editorToolHandler, selectedLight, takeBackCorner } from './editorGestures';
import { bindEditorPanel, renderEditorPanel } from './editorPanel';
import { renderEditorTools } from './editorTools';

export function install(): void {
  registerToolHandler(TOOL_HANDLER_ORDER.editor, editorToolHandler);
  registerBoardLayer(BOARD_LAYER_ORDER.editorOverlays, drawEditorOverlays);
  provideRoutine('renderMapEditor', renderEditorPanel);
  provideRoutine('undoPendingStep', takeBackCorner);
  renderEditorTools();
  bindEditorPanel();
  onTableChange((change) => {
    if (!(change.geometry || change.lights || change.maps || change.scene || change.whole)) return;
    // An undone or received table may have taken the chosen light away.
    if (ui.selectedLightId !== null && !selectedLight()) ui.selectedLightId = null;
    renderEditorPanel();
  });
}
