// Installs the map layers of the board frame, the demonstration crypt and the file inputs.
import { provideRoutine } from '../core/routines';
import { drawBackdrop, drawGrid, drawMaps } from './mapDrawing';
import { fillDemoCrypt } from './demoTable';
import { bindMapInputs } from './mapImport';

provideRoutine('drawBackdrop', drawBackdrop);
provideRoutine('drawMaps', drawMaps);
provideRoutine('drawGrid', drawGrid);
provideRoutine('fillDemoCrypt', fillDemoCrypt);
if (typeof document !== 'undefined') bindMapInputs();
