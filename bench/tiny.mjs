// Every benchmark runs once with tiny sizes in the test command (`--tiny` on its command line), so
// that none stops working unnoticed; its figures then mean nothing.
export const TINY = process.argv.includes('--tiny');

/** A benchmark's figure: `full` when it measures, `tiny` when it only shows it still runs. */
export function sized(full, tiny) {
  return TINY ? tiny : full;
}
