// The cartographer's panel can be moved by its head, so that it covers no part of the board the
// game master works on; where he left it is remembered in this browser and kept inside the window.
import { queryElement } from '../core/helpers';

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

/** The place moved as little as needed for the whole panel to stand inside its parent's box. */
export function keptInside(place: Place, panel: { width: number; height: number }, room: { width: number; height: number }): Place {
  return {
    left: Math.round(Math.max(0, Math.min(place.left, room.width - panel.width))),
    top: Math.round(Math.max(0, Math.min(place.top, room.height - panel.height))),
  };
}

function apply(panel: HTMLElement, place: Place): void {
  const parent = panel.offsetParent as HTMLElement | null;
  if (!parent) return;
  const inside = keptInside(place, { width: panel.offsetWidth, height: panel.offsetHeight }, { width: parent.clientWidth, height: parent.clientHeight });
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
