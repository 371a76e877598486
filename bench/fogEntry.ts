// The fog modules alone, on the demonstration crypt, for the fog benchmarks: bundled and loaded
// into a blank page, where `window.fogBench` lets a benchmark build the mask and time it.
import { state } from '../web/core/state';
import { fillDemoCrypt } from '../web/maps/demoTable';
import '../web/maps/setup';
import { buildFog, fogState } from '../web/vision/fog';
import '../web/vision/setup';
import { invalidateGeometry } from '../web/vision/signals';

Object.assign(window, { fogBench: { state, fillDemoCrypt, invalidateGeometry, buildFog, fogState } });
