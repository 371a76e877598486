// The chat feed's interface globals: the entries shown, who speaks and to whom. Not saved with
// the table; the offline list alone is kept in browser storage.
import type { ChatMessage } from './types';

/** The feed in display order; its identity never changes. */
export const chat: ChatMessage[] = [];

export const chatChoices: {
  /** "mj", "me" or a token id as text. */
  chatSpeaker: string;
  /** "all", "self" or a member's user id. */
  whisperTarget: string;
} = {
  chatSpeaker: 'mj',
  whisperTarget: 'all',
};

export const OFFLINE_CHAT_LIMIT = 150;
export const CHAT_STORAGE_KEY = 'tb-chat-v1';
