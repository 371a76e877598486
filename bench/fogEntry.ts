// The fog modules alone, on the demonstration crypt, for the fog benchmarks: bundled and loaded
// into a blank page, where `window.fogBench` lets a benchmark build the mask and time it.
import { provideRoutine } from '../web/core/routines';
import { state } from '../web/core/state';
import { declareAllFallbacks } from '../web/fallbacks';
import { fillDemoCrypt } from '../web/maps/demoTable';
import { buildFog } from '../web/vision/fog';
import { fogState } from '../web/vision/fogCanvases';
import { invalidateGeometry } from '../web/vision/signals';

declareAllFallbacks();
provideRoutine('buildFog', buildFog);

Object.assign(window, { fogBench: { state, fillDemoCrypt, invalidateGeometry, buildFog, fogState } });
