// The combat bar over the board: mode buttons, round and turn labels, the rotated order, and the
// note that tells a player his turn has come.
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { avatarStyle, escapeHtml, ownsToken, queryElement, safeImageUrl, type ReadonlyToken } from '../core/helpers';
import { touchesTokens, type TableChange } from '../core/table-changes';
import { selectToken } from '../board/selection';
import { isDown } from '../common/boardGeometry';
import { ICONS } from '../core/icons';
import { waitingLabel } from './initiativeOrder';
import { nextTurn, startCombat, stopCombat } from './initiative';

/** The stylesheet fades the order's buttons by one step per button before, up to this many. */
export const FADE_STEPS = 6;
export const TURN_NOTE_MS = 4200;
export const TURN_NOTE_OUT_MS = 500;

let lastAnnouncedId: number | null = null;
let noteTimer: ReturnType<typeof setTimeout> | undefined;

const isPlayer = () => session.role === 'player';
const hiddenHere = (t: ReadonlyToken) => t.hidden === true && (isPlayer() || ui.playerView);
export const UNSEEN_TURN_TEXT = 'Au tour d’un combattant inconnu';

/** Rolling initiative: no round has begun. */
function waitingForInitiative(): boolean {
  return state.turn < 0 && !(state.round > 0);
}

/**
 * The round runs but the order this page holds has no current combatant: a player's table
 * leaves out the creature the game master keeps hidden, turn and all.
 */
function unseenTurn(): boolean {
  return state.turn < 0 && state.round > 0;
}

function initial(token: ReadonlyToken): string {
  return safeImageUrl(token.img) ? '' : escapeHtml((token.name || '?').charAt(0).toUpperCase());
}

/** One button of the order, `before` buttons after the first shown. */
export function orderButtonHtml(token: ReadonlyToken, v: number | null, current: boolean, before: number): string {
  const canRoll = v === null && (!isPlayer() || ownsToken(token));
  const classes = ['ord', current && 'cur', isDown(token) && 'dead', token.hidden && 'hid', v === null && 'wait', canRoll && 'canroll', token.pj ? 'pj' : 'npc'];
  const tail = canRoll ? ' · clique pour lancer son initiative' : v === null ? ' · initiative pas encore lancée' : ` · initiative ${v}`;
  const mark = canRoll ? ICONS.die : escapeHtml(v === null ? '?' : String(v));
  return (
    `<button type="button" class="${classes.filter(Boolean).join(' ')}" data-id="${escapeHtml(token.id)}" style="--k:${Math.min(before, FADE_STEPS)}"` +
    ` title="${escapeHtml(token.name + tail)}"><span class="oav" style="${escapeHtml(avatarStyle(token))}">${initial(token)}</span>` +
    `<span class="onm">${escapeHtml(token.name)}</span><span class="oin">${mark}</span></button>`
  );
}

const UNSEEN_BUTTON_HTML = `<span class="ord cur unk" title="${UNSEEN_TURN_TEXT}"><span class="oav">?</span></span>`;

export function initListHtml(): string {
  const order = state.order;
  const waiting = state.turn < 0;
  const start = waiting ? 0 : Math.min(Math.max(0, state.turn), order.length - 1);
  const parts: string[] = unseenTurn() ? [UNSEEN_BUTTON_HTML] : [];
  let shown = 0;
  for (let k = 0; k < order.length; k++) {
    const at = (start + k) % order.length;
    const entry = order[at];
    const token = state.tokens.find((t) => t.id === entry.id);
    if (!token || hiddenHere(token)) continue;
    if (at === 0 && start > 0) parts.push(`<span class="osep" title="Round suivant">R${state.round + 1}</span>`);
    parts.push(orderButtonHtml(token, entry.v, !waiting && at === state.turn, shown));
    shown++;
  }
  return parts.join('');
}

function showTurnNote(token: ReadonlyToken): void {
  const note = queryElement('#turnNote');
  if (!note) return;
  clearTimeout(noteTimer);
  note.innerHTML = `<span class="av" style="${escapeHtml(avatarStyle(token))}"></span>À toi de jouer, <b>${escapeHtml(token.name)}</b>`;
  note.hidden = false;
  note.classList.remove('out', 'in');
  // Laid out again so that the entrance animation replays for a new turn.
  void note.offsetWidth;
  note.classList.add('in');
  noteTimer = setTimeout(() => {
    note.classList.add('out');
    noteTimer = setTimeout(() => {
      note.hidden = true;
    }, TURN_NOTE_OUT_MS);
  }, TURN_NOTE_MS);
}

/** Whether the bar shows a part of the table the change touched: the order, or a token in it (name, hit points, hidden, portrait). */
export function combatBarShows(change: TableChange): boolean {
  if (change.order || change.whole || change.scene) return true;
  return Array.isArray(state.order) && touchesTokens(change, state.order.map((e) => e.id));
}

export function renderCombatBar(): void {
  const on = Array.isArray(state.order) && state.order.length > 0;
  queryElement('#modeExplore')?.setAttribute('aria-pressed', String(!on));
  queryElement('#modeCombat')?.setAttribute('aria-pressed', String(on));
  const bar = queryElement('#combat');
  if (!bar) return;
  bar.hidden = !on;
  // A combat begun later announces its first combatant again, even the one that ended the last.
  if (!on || state.turn < 0) lastAnnouncedId = null;
  if (!on) return;
  const waiting = waitingForInitiative();
  bar.classList.toggle('waiting', waiting);
  const current = state.turn < 0 ? undefined : state.tokens.find((t) => t.id === state.order[state.turn]?.id);
  const roundLbl = queryElement('#roundLbl');
  if (roundLbl) roundLbl.textContent = waiting ? 'Initiative' : `Round ${state.round}`;
  const turnLbl = queryElement('#turnLbl');
  if (turnLbl) {
    turnLbl.textContent = waiting
      ? waitingLabel(state.order.filter((e) => e.v === null).length)
      : current && !hiddenHere(current)
        ? `Au tour de ${current.name}`
        : UNSEEN_TURN_TEXT;
  }
  const next = queryElement('#nextTurn');
  if (next) next.textContent = waiting ? 'Commencer' : 'Tour suivant ›';
  const list = queryElement('#initList');
  if (list) list.innerHTML = initListHtml();
  if (state.turn < 0) return;
  const currentId = state.order[state.turn]?.id ?? null;
  if (currentId !== lastAnnouncedId) {
    lastAnnouncedId = currentId;
    if (current && isPlayer() && ownsToken(current)) showTurnNote(current);
  }
}

function orderToken(event: Event): { button: HTMLElement; token: ReadonlyToken } | null {
  const button = (event.target as Element | null)?.closest<HTMLElement>('#initList .ord');
  const token = button ? state.tokens.find((t) => t.id === Number(button.dataset.id)) : undefined;
  return button && token ? { button, token } : null;
}

export function bindCombatBar(): void {
  // The stylesheet only takes the pointer away from players; a key press still reaches the buttons.
  queryElement('#modeCombat')?.addEventListener('click', () => {
    if (!isPlayer() && !state.order.length) startCombat();
  });
  queryElement('#modeExplore')?.addEventListener('click', () => {
    if (!isPlayer() && state.order.length) void stopCombat();
  });
  queryElement('#nextTurn')?.addEventListener('click', () => {
    if (!isPlayer()) nextTurn();
  });
  const list = queryElement('#initList');
  list?.addEventListener('click', (event) => {
    const hit = orderToken(event);
    if (!hit) return;
    if (hit.button.classList.contains('canroll')) routines.rollFromSheet('init', '', hit.token);
    else selectToken(hit.token.id);
  });
  list?.addEventListener('dblclick', (event) => {
    const hit = orderToken(event);
    if (hit) routines.openSheet(hit.token.id);
  });
}
