// Single and multiple selection, and the layer the game master works on.
import { requestBoardFrame } from '../core/board-frames';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { ownsToken, tokenById, isInRoster, type ReadonlyToken } from '../core/helpers';
import { board } from './boardState';
import { layerOf, type HitFilter, type Layer } from './geometry';
import { showToast } from '../core/toast';
import { chooseSpeakerToken, renderSpeakers } from '../dice/speakers';

const LAYER_TOASTS: Record<Layer, string> = {
  gm: 'Calque du MJ : invisible pour les joueurs',
  decor: 'Calque du décor : sous les jetons',
  tok: 'Calque des jetons',
};

export const isPlayer = () => session.role === 'player';

/** The game master's view: not a player and not previewing what players see. */
export const isGmView = () => !isPlayer() && !ui.playerView;

export function workingLayer(): Layer {
  return isPlayer() || ui.playerView ? 'tok' : board.activeLayer;
}

export function hitFilter(): HitFilter {
  return { playerView: ui.playerView, workingLayer: workingLayer() };
}

export function isSelected(token: ReadonlyToken): boolean {
  return ui.selectedTokenId === token.id || board.selectedTokenIds.has(token.id);
}

export function selectToken(id: number | null, silent = false): void {
  if (id !== null && id === ui.selectedTokenId) return;
  ui.selectedTokenId = id;
  const token = id === null ? undefined : tokenById(id);
  if (id !== null) routines.showQuickView(id);
  // The selection is no change of the table: the views that show it are told here.
  requestBoardFrame();
  routines.renderSide();
  // The selected token speaks in the chat, for the game master or its owner.
  if (token && !silent && (!isPlayer() || ownsToken(token))) chooseSpeakerToken(token);
  else renderSpeakers();
  routines.renderCombatBar();
}

export function setActiveLayer(layer: Layer): void {
  board.activeLayer = layer;
  document.querySelectorAll<HTMLElement>('.layerbtn').forEach((b) => b.setAttribute('aria-pressed', String(b.dataset.layer === layer)));
  board.selectedTokenIds.clear();
  const selected = ui.selectedTokenId === null ? undefined : tokenById(ui.selectedTokenId);
  if (selected && layerOf(selected) !== workingLayer()) selectToken(null);
  showToast(LAYER_TOASTS[layer]);
}

/** A new mark takes the decor or game master's layer while a non-player works on it. */
export function applyActiveLayer<T extends { layer?: unknown }>(item: T): T {
  const layer = workingLayer();
  if (!isPlayer() && layer !== 'tok') item.layer = layer;
  return item;
}

/** The multiple selection on the table, else the selected token unless it sits in the reserve. */
export function getSelectionTokens(): ReadonlyToken[] {
  const many = state.tokens.filter((t) => board.selectedTokenIds.has(t.id));
  if (many.length) return many;
  const single = ui.selectedTokenId === null ? undefined : tokenById(ui.selectedTokenId);
  return single && !isInRoster(single) ? [single] : [];
}
