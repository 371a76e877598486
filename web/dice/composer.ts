// The chat composer: a typed line becomes a roll, an action, narration or a text line.
import { queryElement } from '../core/helpers';
import { postChatMessage, currentSpeaker, showSystemLine } from './chatFeed';
import { isOnline } from './speakers';
import { rollAndPost } from './rolls';
import type { ChatMessage } from './types';

export type ChatCommand = { kind: 'roll'; formula: string } | { kind: 'line'; message: ChatMessage };

const ROLL_COMMAND = /^\/(?:r|roll|jet)\s+([\s\S]+)$/i;
const ACTION_COMMAND = /^\/(?:me|em|action)\s+([\s\S]*)$/i;
const NARRATION_COMMAND = /^\/(?:desc|narr|narration)\s+([\s\S]*)$/i;
// A typed whisper would reach the whole table in plain text: offline there is nobody to whisper
// to, and online a whisper goes by the recipient choice, never by a word typed in the line.
const WHISPER_COMMAND = /^\/(?:w|whisper|mp|murmure)(?:\s|$)/i;
export const WHISPER_OFFLINE_LINE = 'Les murmures, c’est seulement en ligne : rien n’a été envoyé.';
export const WHISPER_ONLINE_LINE = 'Pour murmurer, choisis le destinataire au-dessus du message : rien n’a été envoyé.';

/** What a trimmed, non-empty line asks for; the first matching form wins. */
export function parseChatInput(text: string): ChatCommand {
  const roll = ROLL_COMMAND.exec(text);
  if (roll) return { kind: 'roll', formula: roll[1] };
  const action = ACTION_COMMAND.exec(text);
  if (action) return { kind: 'line', message: { type: 'emote', sp: currentSpeaker(), text: action[1].trim() } };
  const narration = NARRATION_COMMAND.exec(text);
  if (narration) return { kind: 'line', message: { type: 'desc', text: narration[1].trim() } };
  return { kind: 'line', message: { type: 'msg', sp: currentSpeaker(), text } };
}

export async function sendChatInput(): Promise<void> {
  const input = queryElement<HTMLInputElement>('#chatInput');
  if (!input) return;
  const text = input.value.trim();
  if (!text) return;
  if (WHISPER_COMMAND.test(text)) {
    showSystemLine(isOnline() ? WHISPER_ONLINE_LINE : WHISPER_OFFLINE_LINE);
    return;
  }
  input.value = '';
  const command = parseChatInput(text);
  if (command.kind === 'roll') {
    rollAndPost(command.formula, {});
    return;
  }
  const posted = await postChatMessage(command.message);
  // A line that did not go out is given back, unless the user already typed something else.
  if (!posted && !input.value) input.value = text;
}
