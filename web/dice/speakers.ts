// Who speaks in the chat (#speaker) and, online, to whom (#target).
import { escapeHtml, getOwnTokens, ownsToken, queryElement, tokenById, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { chatChoices } from './feedState';
import { DEFAULT_SPEAKER_COLOR } from './chatCards';
import type { Speaker } from './types';

const PLACEHOLDER_ALL = 'Message, /me action, /r 1d20+5';
const PLACEHOLDER_SELF = 'Note ou jet visible par toi seul';
const PLACEHOLDER_MEMBER = 'Message privé, ou /r 1d20+5';

export function isOnline(): boolean {
  return session.role !== 'local';
}

export function speakerFor(who: string | number | null): Speaker | null {
  if (who === 'me' && session.currentUser) {
    return { sid: null, name: session.currentUser.name, color: DEFAULT_SPEAKER_COLOR };
  }
  if (who === null || who === 'mj' || who === 'me') return null;
  const token = tokenById(Number(who));
  return token ? { sid: token.id, name: token.name, color: token.color } : null;
}

function optionHtml(value: string, label: string): string {
  return `<option value="${escapeHtml(value)}">${escapeHtml(label)}</option>`;
}

export function renderSpeakers(): void {
  const select = queryElement<HTMLSelectElement>('#speaker');
  if (!select) return;
  const player = session.role === 'player';
  const options: [string, string][] = player
    ? [['me', session.currentUser?.name ?? 'Moi'], ...getOwnTokens().map((t): [string, string] => [String(t.id), t.name])]
    : [['mj', 'Maître du jeu'], ...state.tokens.filter((t) => !(ui.playerView && t.hidden)).map((t): [string, string] => [String(t.id), t.name])];
  select.innerHTML = options.map(([value, label]) => optionHtml(value, label)).join('');
  if (!options.some(([value]) => value === chatChoices.chatSpeaker)) chatChoices.chatSpeaker = player ? 'me' : 'mj';
  select.value = chatChoices.chatSpeaker;
  routines.renderShortcutBar();
}

function otherMembers() {
  const me = session.currentUser?.id;
  return routines.chatMembers().filter((m) => m.id !== me);
}

export function renderWhisperTargets(): void {
  const select = queryElement<HTMLSelectElement>('#target');
  if (!select || !isOnline()) return;
  const options: [string, string][] = [['all', 'Toute la table']];
  if (session.role === 'gm') options.push(['self', 'Moi seul (jet secret)']);
  for (const m of otherMembers()) {
    options.push([m.id, m.role === 'gm' ? `Le MJ (${m.name})` : `Murmurer à ${m.name}`]);
  }
  select.innerHTML = options.map(([value, label]) => optionHtml(value, label)).join('');
  if (!options.some(([value]) => value === chatChoices.whisperTarget)) chatChoices.whisperTarget = 'all';
  select.value = chatChoices.whisperTarget;
  const target = chatChoices.whisperTarget;
  queryElement('#targetRow')?.removeAttribute('hidden');
  select.closest('.inrow, .composer')?.classList.toggle('priv', target !== 'all');
  const input = queryElement<HTMLInputElement>('#chatInput');
  if (input) input.placeholder = target === 'all' ? PLACEHOLDER_ALL : target === 'self' ? PLACEHOLDER_SELF : PLACEHOLDER_MEMBER;
}

export function whisperRecipients(): { to: string[]; names: string[] } | null {
  const target = chatChoices.whisperTarget;
  if (!isOnline() || target === 'all') return null;
  if (target === 'self') return session.currentUser ? { to: [session.currentUser.id], names: [] } : null;
  const member = otherMembers().find((m) => m.id === target);
  return member ? { to: [member.id], names: [member.name] } : null;
}

/** Selecting a token or opening its sheet lets it speak, for the game master or its owner. */
export function chooseSpeakerToken(token: ReadonlyToken): void {
  if (session.role === 'player' && !ownsToken(token)) return;
  chatChoices.chatSpeaker = String(token.id);
  renderSpeakers();
}
