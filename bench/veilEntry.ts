// The landing page's veil alone, bundled into a page holding its hero, where `window.veilBench` runs it.
import { spawnEmber, veilFrame, veilState } from '../web/lobby/veil';

Object.assign(window, { veilBench: { spawnEmber, veilFrame, veilState } });
