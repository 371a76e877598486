// The chat composer: a typed line becomes a roll, an action, narration or a text line.
import { queryElement } from '../core/helpers';
import { postChatMessage, currentSpeaker, showSystemLine } from './chatFeed';
import { isOnline } from './speakers';
import { rollAndPost } from './rolls';
import type { ChatMessage } from './types';

/** What a typed line asks for: a roll, a line to post, or a notice that nothing was sent. */
export type ChatCommand = { kind: 'roll'; formula: string } | { kind: 'line'; message: ChatMessage } | { kind: 'refused'; notice: string };

interface SlashCommand {
  /** The whole line; its first group, when there is one, is the text the command acts on. */
  pattern: RegExp;
  command: (rest: string) => ChatCommand;
}

export const WHISPER_OFFLINE_LINE = 'Les murmures, c’est seulement en ligne : rien n’a été envoyé.';
export const WHISPER_ONLINE_LINE = 'Pour murmurer, choisis le destinataire au-dessus du message : rien n’a été envoyé.';

const line = (message: ChatMessage): ChatCommand => ({ kind: 'line', message });

/** Tried in order; the first that matches decides. */
const SLASH_COMMANDS: readonly SlashCommand[] = [
  // A typed whisper would reach the whole table in plain text: offline there is nobody to whisper
  // to, and online a whisper goes by the recipient choice, never by a word typed in the line.
  { pattern: /^\/(?:w|whisper|mp|murmure)(?:\s|$)/i, command: () => ({ kind: 'refused', notice: isOnline() ? WHISPER_ONLINE_LINE : WHISPER_OFFLINE_LINE }) },
  { pattern: /^\/(?:r|roll|jet)\s+([\s\S]+)$/i, command: (formula) => ({ kind: 'roll', formula }) },
  { pattern: /^\/(?:me|em|action)\s+([\s\S]*)$/i, command: (rest) => line({ type: 'emote', sp: currentSpeaker(), text: rest.trim() }) },
  { pattern: /^\/(?:desc|narr|narration)\s+([\s\S]*)$/i, command: (rest) => line({ type: 'desc', text: rest.trim() }) },
];

/** What a trimmed, non-empty line asks for; a line no command matches, other slash words included, is a text line. */
export function parseChatInput(text: string): ChatCommand {
  for (const { pattern, command } of SLASH_COMMANDS) {
    const match = pattern.exec(text);
    if (match) return command(match[1] ?? '');
  }
  return line({ type: 'msg', sp: currentSpeaker(), text });
}

export async function sendChatInput(): Promise<void> {
  const input = queryElement<HTMLInputElement>('#chatInput');
  if (!input) return;
  const text = input.value.trim();
  if (!text) return;
  const command = parseChatInput(text);
  // A refused line stays in the field, to be sent another way.
  if (command.kind === 'refused') {
    showSystemLine(command.notice);
    return;
  }
  input.value = '';
  if (command.kind === 'roll') {
    rollAndPost(command.formula, {});
    return;
  }
  const posted = await postChatMessage(command.message);
  // A line that did not go out is given back, unless the user already typed something else.
  if (!posted && !input.value) input.value = text;
}
