// The table's screen layout: column widths and their resize handles, folded panels, the unread
// badge of a folded chat, the board insets, and the table screen mode.
import {
  COLUMN_DEFAULTS,
  clampColumnWidth,
  columnInset,
  fittedColumnWidths,
  isNarrowMap,
  readColumnWidths,
  type Column,
  type ColumnWidths,
} from './columns';
import { pageQuery } from './address';
import { publishBoardRoom, watchBoardRoom } from './boardRoom';
import { queryElement } from './helpers';
import { provideRoutine, routines } from './routines';
import { session } from './session';
import { state, ui } from './state';
import { applyTheme } from './theme';
import { changeTable } from './table-changes';
import { showToast } from './toast';
import { resetUndoHistory } from './undo';

export const COLS_KEY = 'tb-cols';
export const FOLD_KEY = 'tb-fold';
export const HEADFOLD_KEY = 'tb-headfold';
export const FRESH_MS = 6000;
export const SCREEN_POINTER_MS = 2500;
const SCREEN_REFIT_MS = 60;
/** A page opened with ecran=1 goes to screen mode this long after its table is shown. */
export const SCREEN_ON_ENTRY_MS = 400;
/** The layout where the columns stand below the board instead of over it. */
const NARROW_LAYOUT_QUERY = '(max-width: 960px)';

export interface PanelFolds {
  chat?: boolean;
  side?: boolean;
  ptools?: boolean;
  rtools?: boolean;
  diceBar?: boolean;
}
type ToolbarId = 'ptools' | 'rtools' | 'diceBar';
const TOOLBARS: readonly ToolbarId[] = ['ptools', 'rtools', 'diceBar'];

export const columnWidths: ColumnWidths = { ...COLUMN_DEFAULTS };
export let foldState: PanelFolds = {};
export let unreadCount = 0;
export let screenMode = false;
let playerViewBeforeScreen = false;
let screenPointerTimer: ReturnType<typeof setTimeout> | undefined;
let tableEntered = false;

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A full or forbidden storage only loses the preference for the next visit.
  }
}

export function readFoldState(text: string | null): PanelFolds {
  try {
    const parsed: unknown = text ? JSON.parse(text) : null;
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as PanelFolds) : {};
  } catch {
    return {};
  }
}

function appElement(): HTMLElement | null {
  return queryElement('#app');
}

export function applyColumnWidths(): void {
  const app = appElement();
  if (!app) return;
  const shown = fittedColumnWidths(columnWidths, window.innerWidth, { c: !!foldState.chat, s: !!foldState.side });
  const left = columnInset(shown.c, !!foldState.chat);
  const right = columnInset(shown.s, !!foldState.side);
  app.style.setProperty('--cw', `${shown.c}px`);
  app.style.setProperty('--sw', `${shown.s}px`);
  app.style.setProperty('--lw', `${left}px`);
  app.style.setProperty('--rw', `${right}px`);
  app.classList.toggle('narrowmap', isNarrowMap(window.innerWidth, left, right));
  publishBoardRoom();
}

/**
 * How much of the board the columns cover, in px. In the narrow layout the columns stand below
 * the board, so they cover none of it; the stylesheet zeroes the insets there and in screen mode.
 */
export function getPanelInsets(): { l: number; r: number } {
  const app = appElement();
  if (!app || app.hidden) return { l: 0, r: 0 };
  if (window.matchMedia?.(NARROW_LAYOUT_QUERY).matches) return { l: 0, r: 0 };
  const style = getComputedStyle(app);
  const read = (name: string) => {
    const value = parseFloat(style.getPropertyValue(name));
    return Number.isFinite(value) ? value : 0;
  };
  return { l: read('--lw'), r: read('--rw') };
}

/** Gap kept between a tool bar and the maps framed beside it. */
const FRAME_GAP = 8;

/** Widens each column's inset by what stands beside it over the board; `beside` gets the tool bars' offset from the inset and the bar's width (0 when hidden). */
type BesideColumn = (inset: number, offset: number, barWidth: number) => number;

/**
 * The columns' insets widened by `beside`, or left as they are in the narrow layout, where the
 * tool bars stand outside the board. Read from where the stylesheet places the bars, not from where
 * they are drawn: a bar still sliding after a column folded, or as the page opens, already counts
 * where it comes to rest.
 */
function insetsBesideColumns(beside: BesideColumn): { l: number; r: number } {
  const insets = getPanelInsets();
  const app = appElement();
  if (!app || window.matchMedia?.(NARROW_LAYOUT_QUERY).matches) return insets;
  const offset = parseFloat(getComputedStyle(app).getPropertyValue('--bar-off')) || 0;
  const width = (id: string) => queryElement(id)?.offsetWidth ?? 0;
  return { l: beside(insets.l, offset, width('#ptools')), r: beside(insets.r, offset, width('#rtools')) };
}

/**
 * The part of the board that nothing covers, as insets from its left and right edges: the columns'
 * insets widened to the tool bars that stand over the board beside them. What "Recentrer" frames the
 * maps in.
 */
export function getFreeInsets(): { l: number; r: number } {
  return insetsBesideColumns((inset, offset, barWidth) => (barWidth > 0 ? inset + offset + barWidth + FRAME_GAP : inset));
}

/**
 * The band between the tool bars, as insets from the board's edges: where the stylesheet opens the
 * floating panels (--band-l, --band-r). A hidden tool bar gives its place to the band, but not the
 * strip before it where the column's fold button and resize handle stand.
 */
export function getBandInsets(): { l: number; r: number } {
  return insetsBesideColumns((inset, offset, barWidth) => inset + offset + barWidth + FRAME_GAP);
}

export function saveFoldState(): void {
  writeStorage(FOLD_KEY, JSON.stringify(foldState));
}

export function applyFoldState(): void {
  applyColumnWidths();
  const app = appElement();
  app?.classList.toggle('fold-chat', !!foldState.chat);
  app?.classList.toggle('fold-side', !!foldState.side);
  const chatFold = queryElement('#chatFold');
  if (chatFold) {
    chatFold.setAttribute('aria-expanded', String(!foldState.chat));
    chatFold.title = foldState.chat ? 'Afficher la discussion' : 'Replier la discussion';
  }
  const sideFold = queryElement('#sideFold');
  if (sideFold) {
    sideFold.setAttribute('aria-expanded', String(!foldState.side));
    sideFold.title = foldState.side ? 'Afficher les personnages' : 'Replier les personnages';
  }
  if (!foldState.chat) unreadCount = 0;
  const badge = queryElement('#chatUnread');
  if (badge) {
    badge.hidden = unreadCount === 0;
    badge.textContent = unreadCount > 9 ? '9+' : String(unreadCount);
  }
  for (const id of TOOLBARS) {
    const bar = document.getElementById(id);
    if (!bar) continue;
    const folded = !!foldState[id];
    bar.classList.toggle('folded', folded);
    const button = bar.querySelector<HTMLElement>(':scope > [data-fold]');
    if (!button) continue;
    button.setAttribute('aria-pressed', 'false');
    const title =
      id === 'diceBar'
        ? folded ? 'Afficher les dés' : 'Replier les dés'
        : folded ? 'Afficher ces outils' : 'Replier ces outils';
    button.title = title;
    button.setAttribute('aria-label', title);
  }
}

function toggleFold(panel: keyof PanelFolds): void {
  foldState = { ...foldState, [panel]: !foldState[panel] };
  saveFoldState();
  applyFoldState();
}

/** Called by "Tout réafficher" in the settings. */
export function showAllPanels(): void {
  foldState = {};
  saveFoldState();
  applyFoldState();
  showToast('Tout est réaffiché');
}

export function markFreshMessage(element: Element | null | undefined): void {
  if (!element) return;
  element.classList.add('fresh');
  setTimeout(() => element.classList.remove('fresh'), FRESH_MS);
  if (foldState.chat) {
    unreadCount += 1;
    applyFoldState();
  }
}

function applyHeadFold(folded: boolean): void {
  queryElement('.chathead')?.classList.toggle('headmini', folded);
  const headFold = queryElement('#headFold');
  if (headFold) {
    headFold.setAttribute('aria-expanded', String(!folded));
    headFold.title = folded ? 'Afficher la scène et les joueurs connectés' : 'Réduire : garder seulement le titre';
  }
}

export function setHeadFolded(folded: boolean): void {
  applyHeadFold(folded);
  writeStorage(HEADFOLD_KEY, folded ? '1' : '');
}

export function setScreenMode(on: boolean): void {
  if (on === screenMode) return;
  screenMode = on;
  document.body.classList.toggle('screen-mode', on);
  if (on) {
    playerViewBeforeScreen = ui.playerView;
    if (session.role !== 'player') {
      ui.playerView = true;
      ui.selectedTokenId = null;
    }
    document.documentElement.requestFullscreen?.()?.catch(() => {});
    showToast('Mode écran de table · Échap pour quitter');
  } else {
    ui.playerView = playerViewBeforeScreen;
    document.body.classList.remove('screen-pointer');
    clearTimeout(screenPointerTimer);
    if (document.fullscreenElement) document.exitFullscreen?.()?.catch(() => {});
  }
  const exit = queryElement('#screenExit');
  if (exit) exit.hidden = !on;
  // Nothing of the table changes, but every token may show otherwise: the views follow unsaved.
  changeTable({ fog: true, tokens: 'all' }, undefined, { save: false });
  routines.renderToolbar();
  setTimeout(() => {
    routines.resizeCanvas();
    routines.fitView();
  }, SCREEN_REFIT_MS);
}

function showScreenPointer(): void {
  if (!screenMode) return;
  document.body.classList.add('screen-pointer');
  clearTimeout(screenPointerTimer);
  screenPointerTimer = setTimeout(() => document.body.classList.remove('screen-pointer'), SCREEN_POINTER_MS);
}

function bindResizeHandle(handleId: string, column: Column): void {
  const handle = document.getElementById(handleId);
  const app = appElement();
  if (!handle || !app) return;
  const other: Column = column === 'c' ? 's' : 'c';
  handle.addEventListener('pointerdown', (down) => {
    down.preventDefault();
    handle.setPointerCapture?.(down.pointerId);
    app.classList.add('resizing');
    handle.classList.add('on');
    const startX = down.clientX;
    const startWidth = columnWidths[column];
    const windowWidth = window.innerWidth;
    const move = (event: PointerEvent) => {
      // Both columns grow towards the board.
      const delta = column === 'c' ? event.clientX - startX : startX - event.clientX;
      columnWidths[column] = clampColumnWidth(column, startWidth + delta, windowWidth, columnWidths[other]);
      applyColumnWidths();
    };
    const end = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', end);
      handle.removeEventListener('pointercancel', end);
      app.classList.remove('resizing');
      handle.classList.remove('on');
      writeStorage(COLS_KEY, JSON.stringify(columnWidths));
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
  });
  handle.addEventListener('dblclick', () => {
    columnWidths[column] = COLUMN_DEFAULTS[column];
    applyColumnWidths();
    writeStorage(COLS_KEY, JSON.stringify(columnWidths));
  });
}

/**
 * Shows a table just loaded: its own look, the board started and framed (the view this browser
 * remembers, else the scene's, else the maps fitted), every panel drawn, nothing to undo.
 */
function enterTable(): void {
  if (pageQuery.get('ecran') === '1') setTimeout(() => setScreenMode(true), SCREEN_ON_ENTRY_MS);
  applyTheme(state.theme);
  for (const screen of document.querySelectorAll<HTMLElement>('.screen')) screen.hidden = true;
  const app = appElement();
  if (app) app.hidden = false;
  if (!tableEntered) {
    tableEntered = true;
    void document.fonts?.ready.then(() => routines.renderDiceTray());
  }
  routines.startBoard();
  routines.reloadMapImages();
  routines.resizeCanvas();
  const shown = state.scenes?.find((scene) => scene.id === state.scene);
  if (!routines.restoreViewMemory() && !routines.showStoredView(shown?.view)) routines.fitView();
  routines.renderToolbar();
  routines.renderDiceTray();
  routines.renderMapEditor();
  routines.renderSide();
  routines.renderCombatBar();
  routines.renderFeed();
  routines.renderScenes();
  resetUndoHistory();
  routines.takeVersionBaseline();
}

export function setupLayout(): void {
  provideRoutine('enterTable', enterTable);
  Object.assign(columnWidths, readColumnWidths(readStorage(COLS_KEY)));
  foldState = readFoldState(readStorage(FOLD_KEY));
  const chatSize = document.getElementById('chatSize');
  if (chatSize) chatSize.title = 'Glisser pour élargir la discussion (double-clic : taille d’origine)';
  const sideSize = document.getElementById('sideSize');
  if (sideSize) sideSize.title = 'Glisser pour élargir la colonne des personnages (double-clic : taille d’origine)';
  bindResizeHandle('chatSize', 'c');
  bindResizeHandle('sideSize', 's');

  document.getElementById('chatFold')?.addEventListener('click', () => {
    toggleFold('chat');
    if (!foldState.chat) {
      const feed = document.getElementById('feed');
      if (feed) feed.scrollTop = feed.scrollHeight;
    }
  });
  document.getElementById('sideFold')?.addEventListener('click', () => toggleFold('side'));
  for (const id of TOOLBARS) {
    const button = document.getElementById(id)?.querySelector<HTMLElement>(':scope > [data-fold]');
    button?.addEventListener('click', (event) => {
      // The toolbar's own handlers must not take the fold for a tool.
      event.stopPropagation();
      toggleFold(id);
    });
  }
  applyFoldState();

  applyHeadFold(readStorage(HEADFOLD_KEY) === '1');
  document.getElementById('headFold')?.addEventListener('click', () => {
    setHeadFolded(!queryElement('.chathead')?.classList.contains('headmini'));
  });

  document.getElementById('screenBtn')?.addEventListener('click', () => setScreenMode(true));
  document.getElementById('screenExit')?.addEventListener('click', () => setScreenMode(false));
  // Capture phase: decide before the handout's own Escape handler may hide it.
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || !screenMode) return;
      if (queryElement('#handout')?.hidden === false) return;
      setScreenMode(false);
    },
    true,
  );
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && screenMode) setScreenMode(false);
  });
  document.addEventListener('mousemove', showScreenPointer);
  window.addEventListener('resize', applyColumnWidths);
  watchBoardRoom();
}
