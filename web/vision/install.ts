// Start-up of the vision: its layers of the board frame, the fog build other features call, and
// how the fog, the occluders and the exploration memory follow the changes of the table.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { state } from '../core/state';
import { drawDoors } from './doors';
import { buildFog, updateFog } from './fog';
import { drawDarkness, drawLightGlows, drawLightIcons } from './lights';
import { visionSignals } from './signals';
import { registerToolHandler, TOOL_HANDLER_ORDER } from '../board/toolDispatch';
import { fogBrushTool } from './fogBrushTool';
import { applyExplorationReset, restoreExplorationSnapshot, saveExplorationSnapshot } from './explorationMemory';
import { bindFogPanel } from './fogPanel';
import { followTableChange } from './changeFollowers';

export function install(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.doors, drawDoors);
  registerBoardLayer(BOARD_LAYER_ORDER.darkness, drawDarkness);
  registerBoardLayer(BOARD_LAYER_ORDER.lightGlows, drawLightGlows);
  registerBoardLayer(BOARD_LAYER_ORDER.lightIcons, drawLightIcons);
  registerBoardLayer(BOARD_LAYER_ORDER.fog, (ctx, time) => {
    if (state.fog) updateFog(ctx, time);
  });
  provideRoutine('buildFog', buildFog);
  provideRoutine('saveExplorationSnapshot', saveExplorationSnapshot);
  provideRoutine('restoreExplorationSnapshot', restoreExplorationSnapshot);
  provideRoutine('applyExplorationReset', applyExplorationReset);
  provideRoutine('setPointerGesture', (active) => {
    visionSignals.pointerGesture = active;
  });
  registerToolHandler(TOOL_HANDLER_ORDER.fogBrush, fogBrushTool);
  bindFogPanel();
  onTableChange(followTableChange);
}
