// Start-up of the vision: its layers of the board frame, the fog build other features call, and
// the fog and geometry follow-ups of table changes.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { state } from '../core/state';
import { drawDoors } from './doors';
import { buildFog, updateFog } from './fog';
import { drawLightIcons, drawLightLayer } from './lights';
import { fogDirty, invalidateGeometry } from './signals';

export function install(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.doors, drawDoors);
  registerBoardLayer(BOARD_LAYER_ORDER.lightLayer, drawLightLayer);
  registerBoardLayer(BOARD_LAYER_ORDER.lightIcons, drawLightIcons);
  registerBoardLayer(BOARD_LAYER_ORDER.fog, (ctx, time) => {
    if (state.fog) updateFog(ctx, time);
  });
  provideRoutine('buildFog', buildFog);
  onTableChange((change) => {
    if (change.geometry) invalidateGeometry();
    else if (change.fog) fogDirty();
  });
}
