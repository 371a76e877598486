// Reading back a chat line kept in browser storage. Anything may be there (an older build, a
// hand edit, a half-written value), and one line the feed cannot draw must not keep the table
// shut: each line is rebuilt from the fields it may hold, each checked for its type.
//
// A wrong optional detail is left out. A line is dropped when what it would show without the
// damaged field is false: a roll or group roll whose numbers cannot be read, a speaker that
// would turn into the game master, recipients that would turn a private line public.
import type { ChatKind, ChatMessage, RolledDie, RollOutcome, RollPart, Speaker, TargetResult } from './types';

const CHAT_KINDS: readonly ChatKind[] = ['msg', 'emote', 'desc', 'roll', 'groll', 'img', 'abil', 'sys'];
const OUTCOMES: readonly RollOutcome[] = ['crit', 'ok', 'fumble', 'ko'];
const TEXT_FIELDS = ['html', 'text', 'title', 'sub', 'desc', 'note', 'key'] as const;

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function isText(value: unknown): value is string {
  return typeof value === 'string';
}

/** A posting time names the line and the next ones count on from it, so it has to stay exact. */
function isPostTime(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

function isNumberOrNull(value: unknown): value is number | null {
  return value === null || isNumber(value);
}

/** Every element read by `read`, or null when one of them cannot be. */
function listOf<T>(value: unknown, read: (item: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const out: T[] = [];
  for (const item of value) {
    const entry = read(item);
    if (entry === null) return null;
    out.push(entry);
  }
  return out;
}

function readDie(value: unknown): RolledDie | null {
  if (!isFields(value) || !isNumber(value.f) || !isNumber(value.v)) return null;
  if (value.kept !== undefined && typeof value.kept !== 'boolean') return null;
  return { f: value.f, v: value.v, kept: value.kept !== false };
}

function readPart(value: unknown): RollPart | null {
  if (!isFields(value) || !isText(value.label) || !isNumber(value.total) || !isNumberOrNull(value.nat) || !isText(value.detail)) return null;
  const dice = listOf(value.dice, readDie);
  return dice && { label: value.label, total: value.total, dice, nat: value.nat, detail: value.detail };
}

function readSpeaker(value: unknown): Speaker | null {
  if (!isFields(value) || !isNumberOrNull(value.sid) || !isText(value.name) || !isText(value.color)) return null;
  return { sid: value.sid, name: value.name, color: value.color };
}

function readTarget(value: unknown): TargetResult | null {
  if (!isFields(value) || !isNumber(value.id) || !isText(value.n)) return null;
  if (value.hit !== null && typeof value.hit !== 'boolean') return null;
  if (value.crit !== undefined && typeof value.crit !== 'boolean') return null;
  return { id: value.id, n: value.n, hit: value.hit, ...(value.crit !== undefined ? { crit: value.crit } : {}) };
}

function readGroupRow(value: unknown): Fields | null {
  if (!isFields(value) || !isNumber(value.sid) || !isText(value.name) || !isText(value.color)) return null;
  if (!isNumber(value.total) || !isNumberOrNull(value.nat) || !isText(value.detail)) return null;
  if (value.ok !== undefined && value.ok !== null && typeof value.ok !== 'boolean') return null;
  const { sid, name, color, total, nat, detail, ok } = value;
  return { sid, name, color, total, nat, detail, ok: ok ?? null };
}

/** The line as the feed may draw it, or null when it has to go. */
export function readStoredChatLine(value: unknown): ChatMessage | null {
  if (!isFields(value) || !CHAT_KINDS.includes(value.type as ChatKind) || !isPostTime(value.t)) return null;
  const line: ChatMessage = { type: value.type as ChatKind, t: value.t };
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

  if (line.type === 'roll') {
    const parts = listOf(value.parts, readPart);
    if (!parts) return null;
    line.parts = parts;
  }
  if (line.type === 'groll') {
    const rows = listOf(value.rows ?? [], readGroupRow);
    if (!rows) return null;
    line.rows = rows;
  }
  return line;
}

/** The lines of a stored list that can be drawn, in their order; anything but a list gives none. */
export function readStoredChat(stored: unknown): ChatMessage[] {
  if (!Array.isArray(stored)) return [];
  return stored.map(readStoredChatLine).filter((line): line is ChatMessage => line !== null);
}
