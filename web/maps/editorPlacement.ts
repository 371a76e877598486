// The cartographer's panel can be moved by its head, so that it covers no part of the board the
// game master works on; where he left it is remembered in this browser and kept inside the window,
// clear of the columns, of their fold buttons and of the bars over the board.
import { queryElement } from '../core/helpers';
import { getBandInsets } from '../core/layout';
import { BAR_GAP, measureBoardRoom, type BoardRoom } from '../core/boardRoom';

export const EDITOR_PLACE_KEY = 'tb-mapedit-pos';
/** The hint's line just above the dice bar ("Clique sur la carte pour poser…"), kept clear as the floating panels' height keeps it (layout-wide.css). */
const HINT_LINE = 34;

interface Place {
  left: number;
  top: number;
}

function readPlace(): Place | null {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(EDITOR_PLACE_KEY) ?? 'null');
    const place = parsed as Partial<Place> | null;
    return place && Number.isFinite(place.left) && Number.isFinite(place.top) ? { left: place.left!, top: place.top! } : null;
  } catch {
    return null;
  }
}

function writePlace(place: Place): void {
  try {
    localStorage.setItem(EDITOR_PLACE_KEY, JSON.stringify(place));
  } catch {
    // A full or forbidden storage only loses the place for the next visit.
  }
}

/** The part of the board the panel may stand in, in px of its parent's box. */
export interface Room {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * The place moved as little as needed for the whole panel to stand inside the room; a room too
 * small for it keeps its head, the top left corner, in view.
 */
export function keptInside(place: Place, panel: { width: number; height: number }, room: Room): Place {
  return {
    left: Math.round(Math.max(room.left, Math.min(place.left, room.right - panel.width))),
    top: Math.round(Math.max(room.top, Math.min(place.top, room.bottom - panel.height))),
  };
}

/** The box of the panel's parent: its top edge in the window, its inner size. */
export interface ParentBox {
  top: number;
  width: number;
  height: number;
}

/**
 * Between the tool bars (`insets`: the band the floating panels open in, clear of the columns' fold
 * buttons), below the top bars and above the dice bar and its hint line: a panel dragged under one
 * would hide its buttons or its hint there. The bars are measured from the board, whose edges are
 * moved into the parent's box.
 */
export function roomOf(parent: ParentBox, bars: BoardRoom | null, insets: { l: number; r: number }): Room {
  const boardTop = bars ? bars.board.top - parent.top : 0;
  const boardBottom = bars ? bars.board.bottom - parent.top : parent.height;
  return {
    left: insets.l,
    right: parent.width - insets.r,
    top: bars && bars.top > 0 ? Math.max(0, boardTop + bars.top + BAR_GAP) : 0,
    bottom: bars && bars.dice > 0 ? Math.min(parent.height, boardBottom - bars.dice - BAR_GAP - HINT_LINE) : parent.height,
  };
}

function apply(panel: HTMLElement, place: Place): void {
  const parent = panel.offsetParent as HTMLElement | null;
  if (!parent) return;
  const box = { top: parent.getBoundingClientRect().top, width: parent.clientWidth, height: parent.clientHeight };
  const inside = keptInside(place, { width: panel.offsetWidth, height: panel.offsetHeight }, roomOf(box, measureBoardRoom(), getBandInsets()));
  panel.style.left = `${inside.left}px`;
  panel.style.top = `${inside.top}px`;
  panel.style.right = 'auto';
}

/** Puts the panel where it was left, once it shows. */
export function placeMapEditor(): void {
  const panel = queryElement('#mapEditor');
  const place = readPlace();
  if (panel && !panel.hidden && place) apply(panel, place);
}

export function bindEditorPlacement(): void {
  const panel = queryElement('#mapEditor');
  const head = panel?.querySelector<HTMLElement>('h2');
  if (!panel || !head) return;
  head.classList.add('draghead');
  head.title = 'Glisser pour déplacer l’atelier';
  head.addEventListener('pointerdown', (down) => {
    if (down.button !== 0) return;
    down.preventDefault();
    head.setPointerCapture?.(down.pointerId);
    const start = { x: down.clientX, y: down.clientY, left: panel.offsetLeft, top: panel.offsetTop };
    const move = (event: PointerEvent) => apply(panel, { left: start.left + event.clientX - start.x, top: start.top + event.clientY - start.y });
    const end = () => {
      head.removeEventListener('pointermove', move);
      head.removeEventListener('pointerup', end);
      head.removeEventListener('pointercancel', end);
      writePlace({ left: panel.offsetLeft, top: panel.offsetTop });
    };
    head.addEventListener('pointermove', move);
    head.addEventListener('pointerup', end);
    head.addEventListener('pointercancel', end);
  });
  new MutationObserver(placeMapEditor).observe(panel, { attributes: true, attributeFilter: ['hidden'] });
  window.addEventListener('resize', placeMapEditor);
}
