// The room the bars over the board leave free. The stylesheet places the centred widgets, the
// floating panels and the sheet window in that room, so that they stand beside the bars instead of
// over them; what it cannot know (a bar's height once it wraps, a tool bar's width once it runs to
// a second column) is measured here and written as custom properties of the table region.
import { queryElement } from './helpers';

/** Gap kept between a bar and what stands beside it. */
export const BAR_GAP = 8;
/** Below this width between the tool bars the sheet window becomes a layer over the whole window. */
export const SHEET_BAND_MIN = 340;
const WATCHED = ['#ptools', '#rtools', '#diceBar', '.seg', '#combat', '#prepBar', '#cv'];

/** The box of a shown element, null when it takes no room. */
function shownBox(selector: string): DOMRect | null {
  const element = queryElement(selector);
  if (!element || element.hidden) return null;
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0 ? box : null;
}

export interface BoardRoom {
  /** The board's top and bottom edges in the window, from which the bars are measured. */
  board: { top: number; bottom: number };
  /** Widths of the left and right tool bars. */
  ptools: number;
  rtools: number;
  /** Bottom edges of the mode switch, of the combat bar (or the switch) and of all the top bars, from the board's top. */
  seg: number;
  combat: number;
  top: number;
  /** How high the dice bar stands, from the board's bottom. */
  dice: number;
}

export function measureBoardRoom(): BoardRoom | null {
  const board = shownBox('#cv');
  if (!board) return null;
  const below = (box: DOMRect | null, fallback: number) => (box ? Math.ceil(box.bottom - board.top) : fallback);
  const seg = below(shownBox('.seg'), 0);
  const combat = below(shownBox('#combat'), seg);
  const dice = shownBox('#diceBar');
  return {
    board: { top: board.top, bottom: board.bottom },
    ptools: Math.ceil(shownBox('#ptools')?.width ?? 0),
    rtools: Math.ceil(shownBox('#rtools')?.width ?? 0),
    seg,
    combat,
    top: below(shownBox('#prepBar'), combat),
    dice: dice ? Math.ceil(board.bottom - dice.top) : 0,
  };
}

/** Writes the measures on the table region; also run when the columns change width or fold. */
export function publishBoardRoom(): void {
  const app = queryElement('#app');
  if (!app) return;
  const room = measureBoardRoom();
  if (!room) return;
  const set = (name: string, px: number) => app.style.setProperty(name, `${px}px`);
  set('--pt-w', room.ptools);
  set('--rt-w', room.rtools);
  set('--seg-b', room.seg + BAR_GAP);
  set('--combat-b', room.combat + BAR_GAP);
  set('--top-b', room.top + BAR_GAP);
  set('--dice-h', room.dice + BAR_GAP);
  const left = shownBox('#ptools');
  const right = shownBox('#rtools');
  const band = left && right ? right.left - left.right - 2 * BAR_GAP : Infinity;
  app.classList.toggle('tightband', band < SHEET_BAND_MIN);
}

/** Keeps the measures current as the bars show, hide, wrap and the window changes size. */
export function watchBoardRoom(): void {
  if (typeof ResizeObserver === 'undefined') return;
  const observer = new ResizeObserver(publishBoardRoom);
  for (const selector of WATCHED) {
    const element = queryElement(selector);
    if (element) observer.observe(element);
  }
  // A tool bar slides when a column folds: the band is measured again once it stands still.
  for (const selector of ['#ptools', '#rtools']) queryElement(selector)?.addEventListener('transitionend', publishBoardRoom);
}
