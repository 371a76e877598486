// The floating sheet window and its dock: which token is open, minimised or closed, and the
// rebuild of its body that keeps the scroll positions of the same token. The body's markup (the
// D&D sheet, its blocks, the custom sheet) comes as files of their own, fetched as the pointer
// first comes to a token or when a sheet first opens: until they are in, the window shows at once
// and its body says the sheet is coming.
import { avatarStyle, getSheetToken, ownsToken, queryElement, tokenById, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { chooseSpeakerToken } from '../dice/speakers';
import { activeCustomSystem } from '../common/customRules';
import { shownSheetToken } from './sheets';
import type { SheetParts } from './dndSheet';
import { resetSheetEditors, sheetUi } from './sheetState';
import { onEscape } from '../core/escape-key';
import { lateModule } from '../core/late-modules';

type SheetMarkup = typeof import('./dndSheet') & Pick<typeof import('./sheetBlocks'), 'tokenInitial'>;

/** The body's markup once fetched; until then the body shows only the loading line, nothing to refresh. */
let markup: SheetMarkup | null = null;

const SHEET_LOADING_HTML = '<p class="muted sheetwait" role="status">Chargement de la fiche…</p>';
const SHEET_UNAVAILABLE_HTML = '<p class="muted sheetwait" role="status">Fiche indisponible pour le moment : rouvre-la dans un instant.</p>';

const loadMarkup = lateModule(
  async (): Promise<SheetMarkup> => {
    const [dnd, blocks] = await Promise.all([import('./dndSheet'), import('./sheetBlocks'), routines.loadCustomSheet()]);
    return { ...dnd, tokenInitial: blocks.tokenInitial };
  },
  (fetched) => {
    markup = fetched;
  },
);

/** Starts fetching the body's files, if not yet in; a failure is tried again when a sheet opens. */
export function prefetchSheetBody(): void {
  loadMarkup().catch(() => undefined);
}

let waitingForMarkup = false;

/** Fills the shown body once its files are in; says so if they cannot come. */
function showBodyWhenLoaded(): void {
  const body = queryElement('#sheetBody');
  if (body && !waitingForMarkup) body.innerHTML = SHEET_LOADING_HTML;
  sheetUi.lastRenderedId = null;
  if (waitingForMarkup) return;
  waitingForMarkup = true;
  loadMarkup().then(
    () => {
      waitingForMarkup = false;
      renderSheetWindow();
    },
    () => {
      waitingForMarkup = false;
      if (body) body.innerHTML = SHEET_UNAVAILABLE_HTML;
    },
  );
}

export function openSheet(tokenId: number): void {
  const token = tokenById(tokenId);
  if (!token) return;
  sheetUi.sheetMinimized = false;
  ui.sheetTokenId = token.id;
  ui.selectedTokenId = token.id;
  resetSheetEditors();
  if (session.role !== 'player' || ownsToken(token)) chooseSpeakerToken(token);
  routines.renderSide();
  routines.renderCombatBar();
}

export function closeSheet(): void {
  ui.sheetTokenId = null;
  sheetUi.editedAttackIndex = -1;
  sheetUi.conditionPickerOpen = false;
  routines.renderSide();
}

function fillAvatar(selector: string, token: ReadonlyToken): void {
  const av = queryElement(selector);
  if (!av) return;
  av.setAttribute('style', avatarStyle(token));
  av.textContent = token.img ? '' : String(token.name ?? '').trim().charAt(0).toUpperCase() || '?';
}

export function renderSheetWindow(): void {
  const win = queryElement('#sheetWin');
  const dock = queryElement('#sheetDock');
  if (!win || !dock) return;
  const token = getSheetToken();
  if (!token || (ui.playerView && token.hidden)) {
    ui.sheetTokenId = null;
    sheetUi.lastRenderedId = null;
    win.hidden = true;
    dock.hidden = true;
    return;
  }
  win.hidden = sheetUi.sheetMinimized;
  dock.hidden = !sheetUi.sheetMinimized;
  fillAvatar('#swAv', token);
  fillAvatar('#sdAv', token);
  const name = queryElement('#swName');
  if (name) name.textContent = token.name;
  const dockName = queryElement('#sdName');
  if (dockName) dockName.textContent = token.name;
  if (!markup) showBodyWhenLoaded();
  else if (!sheetUi.sheetMinimized) renderSheet(token);
}

/** The markup of the sheet built last, whole and in parts, kept with `lastRenderedId`. */
let lastHtml = '';
let lastParts: SheetParts | null = null;

/** Replaces the left column and the sections whose markup changed; false when the layout differs. */
function patchSheet(body: HTMLElement, parts: SheetParts, previous: SheetParts): boolean {
  const left = body.firstElementChild;
  const right = left?.nextElementSibling;
  if (!left?.classList.contains('sleft') || !right?.classList.contains('sright')) return false;
  if (right.childElementCount !== previous.sections.length || parts.sections.length !== previous.sections.length) return false;
  if (parts.left !== previous.left) left.innerHTML = parts.left;
  parts.sections.forEach((html, i) => {
    if (html !== previous.sections[i]) right.children[i].outerHTML = html;
  });
  return true;
}

/** The scroll positions of the body and of each of its columns, in document order. */
function scrollAreas(body: HTMLElement): HTMLElement[] {
  return [body, ...body.querySelectorAll<HTMLElement>('.sleft, .sright')];
}

export function renderSheet(sheetToken: ReadonlyToken | undefined = getSheetToken()): void {
  const body = queryElement('#sheetBody');
  if (!body || !sheetToken || !markup) return;
  const { dndSheetParts, joinSheetParts, reducedSheetHtml, seesReducedSheet, splitSheetColumns } = markup;
  const token = shownSheetToken(sheetToken);
  const same = sheetUi.lastRenderedId === token.id;
  const parts = seesReducedSheet(token) ? null : activeCustomSystem(state) ? routines.renderCustomSheet(token) : dndSheetParts(token);
  const html = parts ? joinSheetParts(parts) : reducedSheetHtml(token);
  // Many changes of the table leave this sheet, or all but a part of it, as it was: only what
  // changed is rebuilt, and the fields elsewhere keep their focus and text.
  const previous = lastParts;
  lastParts = parts;
  if (same && body.childElementCount && (html === lastHtml || (parts && previous && patchSheet(body, parts, previous)))) {
    lastHtml = html;
    refreshSheetValues(token);
    return;
  }
  const scrolls = same ? scrollAreas(body).map((el) => el.scrollTop) : [];
  lastHtml = html;
  body.classList.remove('solo');
  body.innerHTML = html;
  splitSheetColumns(body);
  refreshSheetValues(token);
  sheetUi.lastRenderedId = token.id;
  // A new body starts at the top: only a kept position is written, which costs a layout.
  scrollAreas(body).forEach((el, i) => {
    if (scrolls[i]) el.scrollTop = scrolls[i];
  });
}

export function refreshSheetValues(token: ReadonlyToken | undefined = getSheetToken()): void {
  const body = queryElement('#sheetBody');
  if (!token || !body || !markup || token.id !== ui.sheetTokenId) return;
  if (activeCustomSystem(state)) routines.refreshCustomSheetValues(token);
  else markup.refreshDndValues(token, body);
}

export function refreshSheetNames(token: ReadonlyToken): void {
  if (token.id !== ui.sheetTokenId) return;
  for (const selector of ['#swName', '#sdName']) {
    const el = queryElement(selector);
    if (el) el.textContent = token.name;
  }
  fillAvatar('#swAv', token);
  fillAvatar('#sdAv', token);
  const initial = queryElement('#sheetBody .heroi');
  if (initial && markup) initial.innerHTML = markup.tokenInitial(token);
}

export function bindSheetWindow(): void {
  queryElement('#swMin')?.addEventListener('click', () => {
    sheetUi.sheetMinimized = true;
    renderSheetWindow();
  });
  queryElement('#sheetDock')?.addEventListener('click', () => {
    sheetUi.sheetMinimized = false;
    renderSheetWindow();
  });
  queryElement('#swClose')?.addEventListener('click', closeSheet);
  // A minimised sheet is out of the way already: Escape goes on to what is shown.
  onEscape('window', () => {
    if (ui.sheetTokenId === null || sheetUi.sheetMinimized) return false;
    closeSheet();
    return true;
  });
}

