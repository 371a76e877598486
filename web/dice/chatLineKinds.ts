// The kinds of chat line, one record each: what a stored or received line of that kind keeps
// beyond the fields every line has, and how the feed draws it. A line of any other kind is
// dropped where it is read, so the feed never has to guess how to draw it.
import {
  abilityLineHtml,
  emoteLineHtml,
  imageLineHtml,
  narrationLineHtml,
  rollHtml,
  systemLineHtml,
  textLineHtml,
} from './chatCards';
import { groupRollCardHtml } from './groupRollCard';
import { listOf, readGroupRow, readPart, type Fields } from './storedValues';
import type { ChatKind, ChatMessage } from './types';

export interface ChatLineKind {
  /** The details only this kind keeps, read back from a stored line; null drops the line. */
  readDetails?: (stored: Fields) => Partial<ChatMessage> | null;
  /** The line's markup in the feed, named by its time in `data-ct`. */
  html: (m: ChatMessage) => string;
}

/** Every kind the model names, and no other. */
export const CHAT_LINE_KINDS: Readonly<Record<ChatKind, ChatLineKind>> = {
  msg: { html: textLineHtml },
  emote: { html: emoteLineHtml },
  desc: { html: narrationLineHtml },
  // A card whose numbers cannot be read would show false ones.
  roll: {
    readDetails: (stored) => {
      const parts = listOf(stored.parts, readPart);
      return parts && { parts };
    },
    html: rollHtml,
  },
  groll: {
    readDetails: (stored) => {
      const rows = listOf(stored.rows ?? [], readGroupRow);
      return rows && { rows };
    },
    html: groupRollCardHtml,
  },
  img: { html: imageLineHtml },
  abil: { html: abilityLineHtml },
  sys: { html: systemLineHtml },
};

export function isChatKind(kind: unknown): kind is ChatKind {
  return typeof kind === 'string' && Object.hasOwn(CHAT_LINE_KINDS, kind);
}
