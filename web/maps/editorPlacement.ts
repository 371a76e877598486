// The cartographer's panel can be moved by its head, so that it covers no part of the board the
// game master works on; where he left it is remembered in this browser and kept inside the window,
// clear of the columns and of the bars over the board.
import { queryElement } from '../core/helpers';
import { getPanelInsets } from '../core/layout';

export const EDITOR_PLACE_KEY = 'tb-mapedit-pos';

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

/** Kept between the panel and the bars around it. */
const BAR_GAP = 8;
/** The bars over the top of the board, in the band between the tool bars. */
const TOP_BARS = ['.seg', '#combat', '#prepBar'];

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

/** Between the columns, below the top bars and above the dice: a panel dragged under one would hide its buttons there. */
function roomOf(parent: HTMLElement): Room {
  const insets = getPanelInsets();
  const box = parent.getBoundingClientRect();
  const shown = (selector: string) => {
    const element = queryElement(selector);
    const rect = element && !element.hidden ? element.getBoundingClientRect() : null;
    return rect && rect.height > 0 ? rect : null;
  };
  const tops = TOP_BARS.map(shown).filter((rect) => rect !== null).map((rect) => rect.bottom - box.top + BAR_GAP);
  const dice = shown('#diceBar');
  return {
    left: insets.l,
    right: parent.clientWidth - insets.r,
    top: Math.max(0, ...tops),
    bottom: dice ? Math.min(parent.clientHeight, dice.top - box.top - BAR_GAP) : parent.clientHeight,
  };
}

function apply(panel: HTMLElement, place: Place): void {
  const parent = panel.offsetParent as HTMLElement | null;
  if (!parent) return;
  const inside = keptInside(place, { width: panel.offsetWidth, height: panel.offsetHeight }, roomOf(parent));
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
