// The context menu of one token: what this participant may do to it from the board.
import type { Token } from '../model/token';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { escapeHtml, isInRoster, ownsToken, queryElement, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import { board } from './boardState';
import { duplicateTokens } from './copies';
import { layerOf, tokenOpacity, type Layer } from './geometry';
import { isPlayer, selectToken, workingLayer } from './selection';
import { targetIds, toggleTarget } from './targets';
import { requestStow, STOWED_TOAST, stowTokens } from './tokenRemoval';
import { removeFromOrder } from './turnOrder';

const MENU_MARGIN = 8;
const POINTER_OFFSET = 4;
const GHOST_ALPHA = 0.45;

const LAYER_LABELS: [Layer, string][] = [
  ['tok', 'Jetons'],
  ['decor', 'Décor'],
  ['gm', 'MJ'],
];

const LAYER_TOASTS: Record<Layer, string> = {
  gm: ' : calque du MJ (invisible des joueurs)',
  decor: ' : calque du décor',
  tok: ' : calque des jetons',
};

export let menuToken: ReadonlyToken | null = null;

function item(action: string, label: string, key = ''): string {
  const hint = key ? `<kbd>${key}</kbd>` : '';
  return `<button type="button" role="menuitem" data-tm="${action}"><span>${label}</span>${hint}</button>`;
}

function pressed(on: boolean): string {
  return ` aria-pressed="${on}"`;
}

/** The menu's markup, in its fixed order; what shows depends on who looks. */
export function tokenMenuHtml(token: ReadonlyToken): string {
  const gm = !isPlayer();
  const may = gm || ownsToken(token);
  const parts = [`<div class="tmh">${escapeHtml(token.name)}</div>`];
  parts.push(item('target', targetIds.has(token.id) ? 'Ne plus cibler' : 'Cibler', 'T'));
  if (may) parts.push(item('sheet', 'Ouvrir la fiche'));
  if (gm) parts.push(item('hide', token.hidden ? 'Montrer aux joueurs' : 'Cacher aux joueurs'));
  if (may) {
    parts.push(item('ghost', tokenOpacity(token) < 1 ? 'Rendre opaque' : 'Rendre transparent'));
    parts.push(item('dead', token.dead ? 'Ramener à la vie' : 'Marquer comme mort'));
    parts.push(`<div class="tmfx"><span class="tml">Effets</span><div class="fxchips">${routines.tokenEffectChipsHtml(token)}</div></div>`);
  }
  if (gm) {
    const layer = layerOf(token);
    const buttons = LAYER_LABELS.map(([key, label]) => `<button type="button" data-tml="${key}"${pressed(layer === key)}>${label}</button>`);
    parts.push(`<div class="tmlayers"><span class="tml">Calque</span>${buttons.join('')}</div>`);
    parts.push(item('pj', token.pj ? 'Passer en PNJ' : 'Passer en PJ'));
    parts.push(item('dup', 'Poser une copie', 'Ctrl+D'));
    if (routines.canStowTokens()) parts.push(item('store', 'Ranger en réserve', 'Suppr'));
  }
  if (isPlayer() && may && !session.spectator && !isInRoster(token)) parts.push(item('stow', 'Ranger dans ma réserve', 'Suppr'));
  return parts.join('');
}

export function openTokenMenu(token: ReadonlyToken, event: MouseEvent | null, keepPosition = false): void {
  const menu = queryElement('#tokMenu');
  const area = menu?.parentElement;
  if (!menu || !area) return;
  if ((!isPlayer() || ownsToken(token)) && ui.selectedTokenId !== token.id) selectToken(token.id);
  menuToken = token;
  menu.innerHTML = tokenMenuHtml(token);
  menu.hidden = false;
  if (keepPosition || !event) return;
  const box = area.getBoundingClientRect();
  const left = Math.min(box.width - menu.offsetWidth - MENU_MARGIN, Math.max(MENU_MARGIN, event.clientX - box.left + POINTER_OFFSET));
  const top = Math.min(box.height - menu.offsetHeight - MENU_MARGIN, Math.max(MENU_MARGIN, event.clientY - box.top + POINTER_OFFSET));
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
  menu.querySelector<HTMLElement>('button')?.focus();
}

export function closeTokenMenu(): void {
  const menu = queryElement('#tokMenu');
  if (menu) menu.hidden = true;
  menuToken = null;
}

export function isTokenMenuOpen(): boolean {
  return menuToken !== null;
}

/** The token's own record, changed and saved; the views follow the change. */
function changeToken(token: ReadonlyToken, change: (t: Token) => void): void {
  changeTable({ tokens: [token.id] }, (table) => {
    const t = tokenToChange(table, token.id);
    if (t) change(t);
  });
}

function setLayer(token: ReadonlyToken, layer: Layer): void {
  changeToken(token, (t) => {
    if (layer === 'tok') delete t.layer;
    else t.layer = layer;
    if (layer !== 'tok') removeFromOrder(t.id);
  });
  board.selectedTokenIds.clear();
  if (ui.selectedTokenId === token.id && layerOf(token) !== workingLayer()) selectToken(null);
  showToast(token.name + LAYER_TOASTS[layer]);
}

function runAction(token: ReadonlyToken, action: string): void {
  switch (action) {
    case 'sheet':
      return routines.openSheet(token.id);
    case 'target':
      return toggleTarget(token);
    case 'dup':
      duplicateTokens(board.selectedTokenIds.has(token.id) ? state.tokens.filter((t) => board.selectedTokenIds.has(t.id)) : [token]);
      return;
    case 'ghost':
      routines.stampGmTouch(token);
      changeToken(token, (t) => (t.alpha = tokenOpacity(t) < 1 ? 1 : GHOST_ALPHA));
      return;
    case 'dead':
      return routines.setDead(token, !token.dead);
    case 'hide':
      changeToken(token, (t) => (t.hidden = !t.hidden));
      showToast(token.hidden ? 'Caché aux joueurs' : 'Visible par les joueurs');
      return;
    case 'stow':
      return requestStow(token);
    case 'pj':
      return changeToken(token, (t) => routines.setPlayerCharacter(t, !t.pj));
    case 'store':
      stowTokens([token]);
      showToast(STOWED_TOAST);
      return;
  }
}

function onMenuClick(event: MouseEvent): void {
  const token = menuToken;
  const target = event.target as Element | null;
  if (!token || !target) return;
  const chip = target.closest<HTMLElement>('[data-fx]');
  if (chip) {
    routines.toggleTokenEffect(token, chip.dataset.fx ?? '');
    openTokenMenu(token, null, true);
    return;
  }
  const layer = target.closest<HTMLElement>('[data-tml]')?.dataset.tml;
  if (layer === 'tok' || layer === 'decor' || layer === 'gm') {
    closeTokenMenu();
    setLayer(token, layer);
    return;
  }
  const action = target.closest<HTMLElement>('[data-tm]')?.dataset.tm;
  if (!action) return;
  closeTokenMenu();
  runAction(token, action);
}

/** A press anywhere outside the menu closes it before anything else sees the press. */
function onOutsidePress(event: PointerEvent): void {
  if (!menuToken) return;
  const menu = queryElement('#tokMenu');
  if (menu && event.target instanceof Node && menu.contains(event.target)) return;
  closeTokenMenu();
}

export function bindTokenMenu(): void {
  queryElement('#tokMenu')?.addEventListener('click', onMenuClick);
  window.addEventListener('pointerdown', onOutsidePress, true);
}
