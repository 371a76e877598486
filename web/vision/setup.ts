// Installs the vision layers of the board frame.
import { provideRoutine } from '../core/routines';
import { drawDoors } from './doors';
import { buildFog, updateFog } from './fog';
import { drawLightIcons, drawLightLayer } from './lights';

provideRoutine('drawDoors', drawDoors);
provideRoutine('drawLightLayer', drawLightLayer);
provideRoutine('drawLightIcons', drawLightIcons);
provideRoutine('updateFog', (ctx, time) => updateFog(ctx, time));
provideRoutine('buildFog', buildFog);
