// The feed's context menu: reveal a private line to the table, or delete a line.
import { routines } from '../core/routines';
import { session } from '../core/session';
import { removeChatEntry, postChatMessage, saveLocalChat } from './chatFeed';
import { chat } from './feedState';
import { isPrivate } from './chatCards';
import { isOnline } from './speakers';
import type { ChatMessage } from './types';
import { showToast } from '../core/toast';

const WINDOW_MARGIN = 8;
let menu: HTMLElement | null = null;

function findByTime(time: number): ChatMessage | undefined {
  return chat.find((m) => m.t === time);
}

export function messageRights(m: ChatMessage): { canDelete: boolean; canReveal: boolean } {
  const mine = !isOnline() || (m._a !== undefined && m._a === session.currentUser?.id);
  const notPlayer = session.role !== 'player';
  return { canDelete: notPlayer || mine, canReveal: isPrivate(m) && (notPlayer || mine) };
}

export function revealMessage(m: ChatMessage): void {
  const copy: ChatMessage = { ...m, to: [], toNames: null, revealed: true };
  delete copy._id;
  delete copy._a;
  delete copy.t;
  void postChatMessage(copy);
  showToast('Révélé à toute la table');
}

export async function deleteMessage(m: ChatMessage): Promise<void> {
  if (isOnline() && m._id !== undefined) {
    const { error, deleted } = await routines.deleteChatRow(m._id);
    if (error !== null) {
      showToast(`Suppression impossible : ${error}`);
      return;
    }
    if (deleted === 0) {
      showToast(
        session.role === 'player'
          ? 'La base n’est pas à jour : le MJ doit lancer supabase/migration-008.sql'
          : 'Ce message n’a pas pu être supprimé',
      );
      return;
    }
    routines.broadcast('chatdel', { id: m._id });
  }
  removeChatEntry(m._id, m.t);
  if (!isOnline()) saveLocalChat();
  showToast('Supprimé');
}

function closeMenu(): void {
  if (menu) menu.hidden = true;
}

function openMenu(m: ChatMessage, x: number, y: number): void {
  const rights = messageRights(m);
  const roll = m.type === 'roll' || m.type === 'groll';
  const items: string[] = [];
  if (rights.canReveal) items.push(`<button type="button" role="menuitem" data-chatact="reveal">${roll ? 'Révéler ce jet à toute la table' : 'Révéler ce message à toute la table'}</button>`);
  if (rights.canDelete) items.push(`<button type="button" role="menuitem" class="danger" data-chatact="delete">${roll ? 'Supprimer ce jet' : 'Supprimer ce message'}</button>`);
  if (!menu) {
    menu = document.createElement('div');
    menu.className = 'float tokmenu chatmenu';
    menu.setAttribute('role', 'menu');
    menu.addEventListener('click', (e) => {
      const button = (e.target as Element).closest<HTMLElement>('[data-chatact]');
      if (!button || !menu) return;
      const target = findByTime(Number(menu.dataset.ct));
      closeMenu();
      if (!target) return;
      if (button.dataset.chatact === 'reveal') revealMessage(target);
      else void deleteMessage(target);
    });
    document.body.append(menu);
  }
  menu.dataset.ct = String(m.t);
  menu.innerHTML = items.join('');
  menu.hidden = false;
  menu.style.position = 'fixed';
  menu.style.left = `${x}px`;
  menu.style.top = `${y}px`;
  const rect = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(WINDOW_MARGIN, Math.min(x, window.innerWidth - rect.width - WINDOW_MARGIN))}px`;
  menu.style.top = `${Math.max(WINDOW_MARGIN, Math.min(y, window.innerHeight - rect.height - WINDOW_MARGIN))}px`;
  menu.querySelector<HTMLElement>('button')?.focus();
}

export function bindChatMenu(feed: HTMLElement): void {
  feed.addEventListener('contextmenu', (e) => {
    if (session.spectator) return;
    const element = (e.target as Element).closest<HTMLElement>('[data-ct]');
    const m = element ? findByTime(Number(element.dataset.ct)) : undefined;
    if (!m) return;
    const rights = messageRights(m);
    if (!rights.canDelete && !rights.canReveal) return;
    e.preventDefault();
    openMenu(m, e.clientX, e.clientY);
  });
  document.addEventListener('pointerdown', (e) => {
    if (menu && !menu.hidden && !menu.contains(e.target as Node)) closeMenu();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') closeMenu();
  });
}
