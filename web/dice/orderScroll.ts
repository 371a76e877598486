// The initiative order is one strip that may be wider than the bar: the wheel and a drag of the
// strip scroll it sideways, and a new turn brings the current combatant, shown first, back into view.
import { queryElement } from '../core/helpers';

/** A press that moves less than this stays a click on a combatant. */
const DRAG_SLOP_PX = 5;

export function bindOrderScroll(): void {
  const strip = queryElement('#initList');
  if (!strip) return;
  strip.addEventListener(
    'wheel',
    (event) => {
      if (strip.scrollWidth <= strip.clientWidth) return;
      const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
      event.preventDefault();
      strip.scrollLeft += delta;
    },
    { passive: false },
  );
  let drag: { x: number; left: number; moved: boolean; id: number } | null = null;
  strip.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || strip.scrollWidth <= strip.clientWidth) return;
    drag = { x: event.clientX, left: strip.scrollLeft, moved: false, id: event.pointerId };
  });
  strip.addEventListener('pointermove', (event) => {
    if (!drag || event.pointerId !== drag.id) return;
    const dx = event.clientX - drag.x;
    if (!drag.moved && Math.abs(dx) < DRAG_SLOP_PX) return;
    if (!drag.moved) strip.setPointerCapture?.(event.pointerId);
    drag.moved = true;
    strip.scrollLeft = drag.left - dx;
  });
  const end = () => {
    if (!drag?.moved) {
      drag = null;
      return;
    }
    // The release of a drag is not a click on the combatant under it; the click, if any, comes
    // within the same task as the release.
    const swallow = (click: Event) => click.stopPropagation();
    strip.addEventListener('click', swallow, true);
    setTimeout(() => strip.removeEventListener('click', swallow, true), 0);
    drag = null;
  };
  strip.addEventListener('pointerup', end);
  strip.addEventListener('pointercancel', () => (drag = null));
}

/** After the order is drawn again: its first button is the current combatant. */
export function showOrderStart(): void {
  const strip = queryElement('#initList');
  if (strip) strip.scrollLeft = 0;
}
