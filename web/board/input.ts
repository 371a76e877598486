// Board pointer and keyboard input: which gesture a press starts, how it moves and how it ends.
import type { Door } from '../model/vision';
import type { DeepReadonly } from '../model/readonly';
import type { Token } from '../model/token';
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { ownsToken, queryElement, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { board, type GroupMember } from './boardState';
import { pointerToWorld, zoomAtPointer } from './canvas';
import { doorAt, dragCell, handleAt, hundredths, isPickable, rotationFromPointer, sizeFromPointer, tokenAt, tokensInBox, formatTokenSize } from '../common/boardGeometry';
import { getHandleToken } from './overlays';
import { getSelectionTokens, hitFilter, isPlayer, selectToken, setActiveLayer } from './selection';
import { duplicateTokens } from './copies';
import { closeNoteEditor } from './noteEditor';
import { escapeHtml } from '../core/helpers';
import { showToast } from '../core/toast';
import { isFormField, isTyping } from '../core/typing';
import { onEscape } from '../core/escape-key';

const CLICK_SLOP = 4;
const CONTEXT_MENU_QUIET_MS = 500;
const TOOLBAR_BUTTONS = '#ptools button, #rtools button, #diceBar button';

let canvas: HTMLCanvasElement;

function tableShown(): boolean {
  return !queryElement('#app')?.hidden;
}

function startPan(e: PointerEvent, btn: number): void {
  if (routines.isCameraLocked()) {
    board.dragState = { kind: 'locked' };
    return;
  }
  board.dragState = { kind: 'pan', px: e.clientX, py: e.clientY, vx: ui.view.x, vy: ui.view.y, btn, moved: false };
  canvas.classList.add('dragging');
}

interface TokenMove {
  t: ReadonlyToken;
  x: number;
  y: number;
}

/** A step of a drag: the tokens that moved are told in one record, unsaved until the release. */
function moveTokens(moves: readonly TokenMove[]): void {
  const moved = moves.filter(({ t, x, y }) => t.x !== x || t.y !== y);
  if (!moved.length) return;
  changeTable(
    { tokens: moved.map(({ t }) => t.id) },
    (table) => {
      for (const { t, x, y } of moved) {
        const token = tokenToChange(table, t.id);
        if (!token) continue;
        token.x = x;
        token.y = y;
      }
    },
    { save: false },
  );
  for (const { t } of moved) routines.broadcastMove(t);
}

/** The pressed token is drawn over the others from now on; the release saves it. */
function raiseToken(id: number): void {
  changeTable(
    { tokens: [id] },
    (table) => {
      const at = table.tokens.findIndex((o) => o.id === id);
      if (at >= 0) table.tokens.push(...table.tokens.splice(at, 1));
    },
    { save: false },
  );
}

function pressToken(e: PointerEvent, t: ReadonlyToken, p: { x: number; y: number }): void {
  const ids = board.selectedTokenIds;
  if (e.shiftKey && (!isPlayer() || ownsToken(t))) {
    if (ids.size === 0 && ui.selectedTokenId !== null && ui.selectedTokenId !== t.id) ids.add(ui.selectedTokenId);
    if (ids.has(t.id)) ids.delete(t.id);
    else ids.add(t.id);
    const last = [...ids].pop();
    selectToken(last ?? null, true);
    return;
  }
  if (!ids.has(t.id)) ids.clear();
  selectToken(t.id);
  if (!routines.canControl(t)) {
    startPan(e, 0);
    return;
  }
  const group: GroupMember[] = state.tokens
    .filter((o) => o !== t && ids.has(o.id) && routines.canControl(o))
    .map((o) => ({ t: o, sx: o.x, sy: o.y }));
  board.dragState = { kind: 'tok', token: t, ox: p.x - t.x * 64, oy: p.y - t.y * 64, sx: t.x, sy: t.y, group };
  raiseToken(t.id);
  canvas.classList.add('dragging');
}

/** A player's door opens on his board at once and reaches the table through the game master. */
function toggleDoor(door: DeepReadonly<Door>): void {
  const open = !door.open;
  changeTable(
    { geometry: true },
    (table) => {
      const own = table.doors?.find((d) => d === door);
      if (own) own.open = open;
    },
    { save: !isPlayer() },
  );
  routines.playSfx('door');
  if (isPlayer()) routines.broadcastDoor(door);
  routines.postSystemLine(door.open ? 'Une porte grince et s’ouvre.' : 'Une porte se referme lourdement.');
}

function onPointerDown(e: PointerEvent): void {
  canvas.setPointerCapture?.(e.pointerId);
  // While a gesture is under way the fog is rebuilt at a gentler pace.
  routines.setPointerGesture(true);
  if (e.button === 1 || e.button === 2 || (e.button === 0 && board.spaceHeld)) {
    if (e.button === 1) e.preventDefault();
    if (e.button === 2 && board.dragState && board.dragState.kind !== 'pan') return onChordedRightPress();
    startPan(e, e.button);
    return;
  }
  if (e.button !== 0) return;
  const p = pointerToWorld(e);
  const press = routines.toolPointerDown(e, p);
  if (press === 'pan') return startPan(e, 0);
  if (press) {
    board.dragState = { kind: 'tool' };
    return;
  }
  const handleToken = getHandleToken();
  const handle = handleToken ? handleAt(handleToken, p, ui.view.s) : null;
  if (handleToken && handle) {
    board.dragState = handle === 'hsize' ? { kind: 'hsize', token: handleToken, s0: handleToken.size } : { kind: 'hrot', token: handleToken, r0: Number(handleToken.rot) || 0 };
    return;
  }
  const t = tokenAt(state.tokens, p, hitFilter());
  if (t) return pressToken(e, t, p);
  if (session.spectator) return startPan(e, 0);
  const door = doorAt(state.doors, p, ui.view.s);
  if (door) return toggleDoor(door);
  board.dragState = { kind: 'box', x0: p.x, y0: p.y, x1: p.x, y1: p.y, px: e.clientX, py: e.clientY, add: e.shiftKey, moved: false };
}

/** The side column takes dropped tokens into the reserve, for the game master, once the reserve can take them. */
function sideTakesTokens(): boolean {
  return !isPlayer() && routines.canStowTokens();
}

function isOverSidePanel(e: PointerEvent): boolean {
  const side = queryElement('#side');
  if (!side || side.hidden) return false;
  const r = side.getBoundingClientRect();
  return r.width > 0 && e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom;
}

/** A second button pressed during a gesture arrives as a move whose `button` names it. */
function onChordedRightPress(): void {
  if (cancelTokenDrag()) return;
  if (board.dragState?.kind === 'tool' && routines.toolPointerCancel()) endGesture();
  board.lastRightPanAt = performance.now();
}

function onPointerMove(e: PointerEvent): void {
  const p = pointerToWorld(e);
  ui.hoverPoint = p;
  if (e.button === 2 && e.buttons & 2 && board.dragState && board.dragState.kind !== 'pan') return onChordedRightPress();
  const drag = board.dragState;
  if (!drag) {
    const t = getHandleToken();
    const handle = t ? handleAt(t, p, ui.view.s) : null;
    canvas.classList.toggle('hsize', handle === 'hsize');
    canvas.classList.toggle('hrot', handle === 'hrot');
    return;
  }
  switch (drag.kind) {
    case 'tool':
      routines.toolPointerMove(e, p);
      return;
    case 'hsize': {
      const size = sizeFromPointer(drag.token, p, e.ctrlKey || e.metaKey);
      if (size !== drag.token.size) changeHandledToken(drag.token.id, (t) => (t.size = size));
      return;
    }
    case 'hrot': {
      const rot = rotationFromPointer(drag.token, p, e.shiftKey);
      if (rot !== drag.token.rot) changeHandledToken(drag.token.id, (t) => (t.rot = rot));
      return;
    }
    case 'tok': {
      if (sideTakesTokens()) queryElement('#side')?.classList.toggle('droptarget', isOverSidePanel(e));
      const snap = state.grid !== e.altKey;
      const cell = dragCell(p, { x: drag.ox, y: drag.oy }, snap);
      const dx = cell.x - drag.sx;
      const dy = cell.y - drag.sy;
      moveTokens([{ t: drag.token, ...cell }, ...drag.group.map((m) => ({ t: m.t, x: hundredths(m.sx + dx), y: hundredths(m.sy + dy) }))]);
      return;
    }
    case 'box':
      drag.x1 = p.x;
      drag.y1 = p.y;
      if (Math.abs(e.clientX - drag.px) + Math.abs(e.clientY - drag.py) > CLICK_SLOP) drag.moved = true;
      return;
    case 'pan':
      ui.view.x = drag.vx + e.clientX - drag.px;
      ui.view.y = drag.vy + e.clientY - drag.py;
      if (Math.abs(e.clientX - drag.px) + Math.abs(e.clientY - drag.py) > CLICK_SLOP) drag.moved = true;
      return;
    case 'locked':
      return;
  }
}

function selectInBox(drag: { x0: number; y0: number; x1: number; y1: number; add: boolean }): void {
  const ids = board.selectedTokenIds;
  if (!drag.add) ids.clear();
  const filter = hitFilter();
  const inside = tokensInBox(state.tokens, { x: drag.x0, y: drag.y0 }, { x: drag.x1, y: drag.y1 }, (t) => isPickable(t, filter) && (!isPlayer() || ownsToken(t)));
  for (const t of inside) ids.add(t.id);
  const list = [...ids];
  if (list.length === 1) {
    ids.clear();
    selectToken(list[0]);
  } else if (list.length > 1) {
    selectToken(list[list.length - 1], true);
    const keys = isPlayer() ? '' : `${routines.canStowTokens() ? ', Suppr pour les ranger' : ''}, Ctrl+D pour les copier`;
    showToast(`${list.length} jetons sélectionnés : glisse-les ensemble${keys}`);
  } else {
    selectToken(null);
  }
}

/** A step of a resize or a turn by the handles, unsaved until the release. */
function changeHandledToken(id: number, change: (token: Token) => void): void {
  changeTable(
    { tokens: [id] },
    (table) => {
      const token = tokenToChange(table, id);
      if (token) change(token);
    },
    { save: false },
  );
}

function endHandleDrag(drag: { kind: 'hsize'; token: ReadonlyToken; s0: number } | { kind: 'hrot'; token: ReadonlyToken; r0: number }): void {
  if (drag.kind === 'hsize' && drag.token.size !== drag.s0) {
    routines.showSystemLine(`<strong>${escapeHtml(drag.token.name)}</strong> : ${formatTokenSize(drag.token.size)}.`);
    changeTable({ tokens: [drag.token.id] });
  } else if (drag.kind === 'hrot' && (Number(drag.token.rot) || 0) !== drag.r0) {
    changeTable({ tokens: [drag.token.id] });
  }
}

function endGesture(): void {
  board.dragState = null;
  canvas.classList.remove('dragging');
}

function onPointerUp(e: PointerEvent): void {
  routines.setPointerGesture(false);
  const drag = board.dragState;
  const side = queryElement('#side');
  side?.classList.remove('droptarget');
  if (!drag) return;
  if (drag.kind === 'tok' && sideTakesTokens() && isOverSidePanel(e)) {
    const members = [{ t: drag.token, sx: drag.sx, sy: drag.sy }, ...drag.group];
    endGesture();
    // One change: the tokens go back to where they started and into the reserve, one undo step.
    changeTable({ tokens: 'all' }, (table) => {
      for (const m of members) {
        const token = tokenToChange(table, m.t.id);
        if (!token) continue;
        token.x = m.sx;
        token.y = m.sy;
        routines.stowToken(token);
      }
    });
    board.selectedTokenIds.clear();
    showToast(members.length > 1 ? `${members.length} jetons rangés dans la réserve · Ctrl+Z pour annuler` : 'Rangé dans la réserve · Ctrl+Z pour annuler');
    return;
  }
  if (drag.kind === 'hsize' || drag.kind === 'hrot') {
    endHandleDrag(drag);
    return endGesture();
  }
  if (drag.kind === 'box') {
    endGesture();
    if (!drag.moved) {
      if (!drag.add) {
        board.selectedTokenIds.clear();
        selectToken(null);
      }
    } else {
      selectInBox(drag);
    }
    return;
  }
  if (drag.kind === 'pan' && drag.btn === 2 && drag.moved) board.lastRightPanAt = performance.now();
  if (drag.kind === 'tok') changeTable({ tokens: [drag.token.id, ...drag.group.map((m) => m.t.id)] });
  if (drag.kind === 'tool') routines.toolPointerUp(e);
  if (drag.kind === 'pan' && !drag.moved && drag.btn !== 2 && !ui.editMode && ui.boardTool === 'select' && !ui.fogBrushMode) selectToken(null);
  endGesture();
}

/** A right click or Escape during a drag puts every dragged token back where it started. */
function cancelTokenDrag(): boolean {
  const drag = board.dragState;
  if (drag?.kind !== 'tok') return false;
  moveTokens([{ t: drag.token, x: drag.sx, y: drag.sy }, ...drag.group.map((m) => ({ t: m.t, x: m.sx, y: m.sy }))]);
  endGesture();
  queryElement('#side')?.classList.remove('droptarget');
  board.lastRightPanAt = performance.now();
  return true;
}

function onContextMenu(e: MouseEvent): void {
  e.preventDefault();
  const drag = board.dragState;
  if (performance.now() - board.lastRightPanAt < CONTEXT_MENU_QUIET_MS || (drag?.kind === 'pan' && drag.moved)) return;
  if (ui.editMode) return;
  const dismissed = routines.dismissEffectTool();
  if (dismissed === 'aim') return;
  if (!dismissed && ui.boardTool !== 'select') {
    ui.boardTool = 'select';
    routines.renderToolbar();
  }
  const t = tokenAt(state.tokens, pointerToWorld(e), hitFilter());
  if (t) routines.openTokenMenu(t, e);
}

function onDoubleClick(e: MouseEvent): void {
  if (ui.editMode || ui.boardTool !== 'select' || ui.fogBrushMode) return;
  const p = pointerToWorld(e);
  const t = tokenAt(state.tokens, p, hitFilter());
  if (t) routines.openSheet(t.id);
  else routines.sendPing(p, e.shiftKey);
}

function onKeyDown(e: KeyboardEvent): void {
  // Any form field keeps its keys, a check box its Space too.
  if (isTyping(e.target) || isFormField(e.target)) return;
  if (e.key === 'Alt') {
    board.altHeld = true;
    if (!e.repeat) e.preventDefault();
    return;
  }
  if (e.code === 'Space') {
    if ((e.target as HTMLElement | null)?.tagName === 'BUTTON' || !tableShown()) return;
    board.spaceHeld = true;
    canvas.classList.add('grab');
    e.preventDefault();
    return;
  }
  if (e.key === 'Escape') {
    if (!isPlayer() && !ui.editMode) board.selectedTokenIds.clear();
    closeNoteEditor(false);
    return;
  }
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'd') {
    if (isPlayer() || ui.editMode || !tableShown()) return;
    const tokens = getSelectionTokens();
    if (!tokens.length) return;
    e.preventDefault();
    duplicateTokens(tokens);
  }
}

function onKeyUp(e: KeyboardEvent): void {
  if (e.key === 'Alt') board.altHeld = false;
  if (e.code === 'Space') {
    board.spaceHeld = false;
    canvas.classList.remove('grab');
  }
}

function onBlur(): void {
  board.altHeld = false;
  board.spaceHeld = false;
  canvas.classList.remove('grab');
}

/**
 * A tool bar button clicked with the pointer gives the focus back to the page: kept, it would
 * take the next Space and click itself again instead of letting Space pan the board. A click
 * from the keyboard (detail 0) leaves the focus where the user put it.
 */
function releasePointerFocus(e: MouseEvent): void {
  const button = (e.target as Element | null)?.closest<HTMLElement>(TOOLBAR_BUTTONS);
  if (e.detail > 0 && button && document.activeElement === button) button.blur();
}

/** The browser's own menu stays only on form fields, where text can be edited, or over a selection. */
function onPageContextMenu(e: MouseEvent): void {
  if (isTyping(e.target) || isFormField(e.target) || String(window.getSelection() ?? '')) return;
  e.preventDefault();
}

export function bindBoardInput(target: HTMLCanvasElement): void {
  canvas = target;
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointercancel', onPointerUp);
  canvas.addEventListener('pointerleave', () => (ui.hoverPoint = null));
  canvas.addEventListener('contextmenu', onContextMenu);
  canvas.addEventListener('dblclick', onDoubleClick);
  canvas.addEventListener('wheel', zoomAtPointer, { passive: false });
  document.addEventListener('contextmenu', onPageContextMenu);
  window.addEventListener('keydown', onKeyDown);
  onEscape('gesture', cancelTokenDrag);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', onBlur);
  // Capture: before a button's own handler, which may move the focus on purpose.
  window.addEventListener('click', releasePointerFocus, true);
  document.querySelectorAll<HTMLElement>('.layerbtn').forEach((b) =>
    b.addEventListener('click', () => setActiveLayer((b.dataset.layer as 'tok' | 'decor' | 'gm') ?? 'tok')),
  );
}
