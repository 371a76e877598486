// Installs the vision layers of the board frame and the vision's follow-ups of table changes.
import { provideRoutine } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { drawDoors } from './doors';
import { buildFog, updateFog } from './fog';
import { drawLightIcons, drawLightLayer } from './lights';
import { fogDirty, invalidateGeometry } from './signals';

provideRoutine('drawDoors', drawDoors);
provideRoutine('drawLightLayer', drawLightLayer);
provideRoutine('drawLightIcons', drawLightIcons);
provideRoutine('updateFog', (ctx, time) => updateFog(ctx, time));
provideRoutine('buildFog', buildFog);
onTableChange((change) => {
  if (change.geometry) invalidateGeometry();
  else if (change.fog) fogDirty();
});
