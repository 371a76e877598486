// Reading back a chat line kept in browser storage. Anything may be there (an older build, a
// hand edit, a half-written value), and one line the feed cannot draw must not keep the table
// shut: each line is rebuilt from the fields it may hold, each checked for its type.
//
// A wrong optional detail is left out. A line is dropped when what it would show without the
// damaged field is false: a roll or group roll whose numbers cannot be read, a speaker that
// would turn into the game master, recipients that would turn a private line public.
//
// A line of a kind this build does not know is dropped with a warning: drawn as some other kind it
// would show something its author never posted.
import { CHAT_LINE_KINDS, isChatKind } from './chatLineKinds';
import { isFields, isNumber, isPostTime, isText, listOf, readSpeaker, readTarget } from './storedValues';
import type { ChatMessage, RollOutcome } from './types';

const UNKNOWN_KIND_WARNING = 'ligne de discussion d’un type inconnu ignorée :';
const OUTCOMES: readonly RollOutcome[] = ['crit', 'ok', 'fumble', 'ko'];
const TEXT_FIELDS = ['html', 'text', 'title', 'sub', 'desc', 'note', 'key'] as const;

/** The line as the feed may draw it, or null when it has to go. */
export function readStoredChatLine(value: unknown): ChatMessage | null {
  if (!isFields(value)) return null;
  if (!isChatKind(value.type)) {
    console.warn(UNKNOWN_KIND_WARNING, value.type);
    return null;
  }
  if (!isPostTime(value.t)) return null;
  const line: ChatMessage = { type: value.type, t: value.t };
  for (const field of TEXT_FIELDS) if (isText(value[field])) line[field] = value[field];

  if (value.sp === null) line.sp = null;
  else if (value.sp !== undefined) {
    const sp = readSpeaker(value.sp);
    if (!sp) return null;
    line.sp = sp;
  }
  if (value.to !== undefined) {
    const to = listOf(value.to, (id) => (isText(id) ? id : null));
    if (!to) return null;
    line.to = to;
  }
  if (value.toNames === null) line.toNames = null;
  else {
    const names = listOf(value.toNames, (name) => (isText(name) ? name : null));
    if (names) line.toNames = names;
  }
  if (typeof value.revealed === 'boolean') line.revealed = value.revealed;
  if (value.outcome === null || OUTCOMES.includes(value.outcome as RollOutcome)) line.outcome = value.outcome as RollOutcome | null;
  if (isNumber(value.dmg)) line.dmg = value.dmg;
  const targets = listOf(value.tg, readTarget);
  if (targets) line.tg = targets;

  const { readDetails } = CHAT_LINE_KINDS[line.type];
  if (!readDetails) return line;
  const details = readDetails(value);
  return details && Object.assign(line, details);
}

/** The lines of a stored list that can be drawn, in their order; anything but a list gives none. */
export function readStoredChat(stored: unknown): ChatMessage[] {
  if (!Array.isArray(stored)) return [];
  return stored.map(readStoredChatLine).filter((line): line is ChatMessage => line !== null);
}
