// The markup of one chat message, as its kind draws it.
import { CHAT_LINE_KINDS } from './chatLineKinds';
import type { ChatMessage } from './types';

export function messageHtml(m: ChatMessage): string {
  return CHAT_LINE_KINDS[m.type].html(m);
}
