// Which publication of the game master a table is: the stream his page started when it opened,
// and the number of the publication in it. A page that holds publication n of a stream takes the
// delta numbered n + 1; any other asks for a whole table.
import { isRecord, type Raw } from '../model/repair';

export interface PublicationLabel {
  /** The stream: a new one each time the game master's page opens the campaign. */
  e: string;
  n: number;
}

/** What a received delta did: laid over the publication before it, skipped as already held, or laid over a table that may miss earlier ones. */
export type DeltaOutcome = 'applied' | 'held' | 'gap';

/** The field of a stored projection that says which publication it holds at least. */
export const LABEL_KEY = 'publication';
const STREAM_MAX = 64;

/** The label of a payload or a stored field; null when it carries none that is usable. */
export function labelOf(value: unknown): PublicationLabel | null {
  if (!isRecord(value)) return null;
  const { e, n } = value;
  return typeof e === 'string' && e.length <= STREAM_MAX && Number.isSafeInteger(n) && (n as number) >= 0 ? { e, n: n as number } : null;
}

/** A stored projection without its label, and the label. */
export function withoutLabel(stored: Raw): { table: Raw; label: PublicationLabel | null } {
  if (!Object.hasOwn(stored, LABEL_KEY)) return { table: stored, label: null };
  const { [LABEL_KEY]: label, ...table } = stored;
  return { table, label: labelOf(label) };
}

/** Whether a page holding `held` already has all of publication `label`. */
export function covers(held: PublicationLabel | null, label: PublicationLabel): boolean {
  return !!held && held.e === label.e && held.n >= label.n;
}

/** Whether `label` is the publication right after `held`. */
export function follows(held: PublicationLabel | null, label: PublicationLabel): boolean {
  return !!held && held.e === label.e && held.n === label.n - 1;
}
