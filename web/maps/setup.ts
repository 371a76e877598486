// Installs the map layers of the board frame, the demonstration crypt, the file inputs and the
// reloading of map images and of the map selection after the table changes.
import { provideRoutine } from '../core/routines';
import { ui } from '../core/state';
import { drawBackdrop, drawGrid, drawMaps } from './mapDrawing';
import { fillDemoCrypt } from './demoTable';
import { reloadMapImages } from './mapImages';
import { bindMapInputs } from './mapImport';

provideRoutine('drawBackdrop', drawBackdrop);
provideRoutine('drawMaps', drawMaps);
provideRoutine('drawGrid', drawGrid);
provideRoutine('fillDemoCrypt', fillDemoCrypt);
provideRoutine('reloadMapImages', reloadMapImages);
provideRoutine('clearEditorMapSelection', () => {
  ui.selectedMapId = null;
});
if (typeof document !== 'undefined') bindMapInputs();
