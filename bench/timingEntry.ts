// The timing wrapper alone, for its overhead benchmark.
import { diagnostics, timeFunction } from '../web/core/diagnostics';

export { diagnostics, timeFunction };
