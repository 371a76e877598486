// The save's serialiser, the one repair and the players' projection, for the save benchmark:
// bundled into a blank page, where `window.saveBench` hands them over.
import { normalizeTable } from '../web/model/normalize';
import { serializeState } from '../web/model/serialize';
import { publicState } from '../web/sync/projection';

Object.assign(window, { saveBench: { normalizeTable, serializeState, publicState } });
