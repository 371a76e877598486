// The one repair, the serialiser and the players' projection, for benchmarks that prepare a
// received table in Node.
export { normalizeTable } from '../web/model/normalize';
export { serializeState } from '../web/model/serialize';
export { publicState } from '../web/sync/projection';
