// The two floating tool bars of the board: the marks tools and the map's settings, kept in line
// with the state by `renderToolbar`, with the handlers of the buttons the board owns.
import { INK_COLORS, state, ui, type BoardTool, type EditorTool } from '../core/state';
import { routines } from '../core/routines';
import { queryElement, tokenById } from '../core/helpers';
import { changeTable, type TableChange } from '../core/table-changes';
import { LIGHT_KINDS } from '../common/lightKinds';
import { boardCanvas, fitView } from './canvas';
import { selectToken } from './selection';
import { closeNoteEditor } from './noteEditor';

export const EDITOR_HINTS: Partial<Record<EditorTool, string>> = {
  map: 'Glisse une carte pour la placer : ses murs, lumières et jetons suivent · la pastille au-dessus la fait tourner (Maj : sans crans) · clique dans le vide pour la désélectionner',
  select: 'Glisse une lumière pour la déplacer · Suppr pour l’effacer · clique sur une porte pour l’ouvrir',
  wall: 'Clique pour poser chaque coin du mur · double-clic, clic droit ou Échap pour terminer',
  door: 'Clique au début puis à la fin de la porte',
  erase: 'Clique sur un mur, une porte ou une lumière pour l’effacer',
};

const FOG_HINTS = {
  hide: 'Peins sur la carte pour recacher des zones · Échap pour terminer',
  reveal: 'Peins sur la carte pour révéler des zones · Alt + glisser pour recacher · Échap pour terminer',
} as const;
const LIGHT_HINT = 'Clique sur la carte pour poser : ';
const FOG_TITLE = 'Brouillard de guerre';

function editorHint(tool: EditorTool): string {
  const light = (LIGHT_KINDS as Record<string, { name: string } | undefined>)[tool];
  return light ? LIGHT_HINT + light.name.toLowerCase() : (EDITOR_HINTS[tool] ?? '');
}

/** The hint line under the bars: the editor's tool, else the fog brush, else nothing. */
export function toolbarHint(): string {
  if (ui.editMode) return editorHint(ui.editorTool);
  if (ui.fogBrushMode) return FOG_HINTS[ui.fogBrushMode];
  return '';
}

/** The crosshair shows wherever a press places or paints something rather than picks. */
export function wantsCrosshair(): boolean {
  if (ui.fogBrushMode) return true;
  if (ui.editMode) return ui.editorTool !== 'select' && ui.editorTool !== 'map';
  return ui.boardTool !== 'select';
}

function press(selector: string, on: boolean): void {
  queryElement(selector)?.setAttribute('aria-pressed', String(on));
}

/** The fog switch as the bars last showed it: of what tokens see, only the switch shows there. */
let shownFog: boolean | null = null;

/**
 * Whether a change touches what the bars show (grid, lights, fog switch, ink) or the map panel
 * they show with. Every move of a seeing token changes the fog, and on a player's page holding a
 * large table the bars took longer to draw again than the move itself.
 */
export function toolbarShows(change: TableChange): boolean {
  if (change.whole || change.settings || change.lights || change.scene || change.maps) return true;
  return !!change.fog && !!state.fog !== shownFog;
}

export function renderToolbar(): void {
  shownFog = !!state.fog;
  routines.renderMapPanel();
  press('#gridBtn', !!state.grid);
  press('#lightBtn', !!state.lights);
  press('#editBtn', ui.editMode);
  press('#viewBtn', ui.playerView);
  press('#fogBtn', !!state.fog);
  const fogBtn = queryElement('#fogBtn');
  if (fogBtn) {
    fogBtn.classList.toggle('paint', !!ui.fogBrushMode);
    fogBtn.title = state.fog ? `${FOG_TITLE} (actif)` : FOG_TITLE;
  }
  document.querySelectorAll<HTMLElement>('[data-pt]').forEach((b) => b.setAttribute('aria-pressed', String(b.dataset.pt === ui.boardTool && !ui.fogBrushMode)));
  const swatch = queryElement('#inkSw');
  if (swatch) swatch.style.background = INK_COLORS[state.ink] ?? INK_COLORS[0];
  const badge = queryElement('#pvBadge');
  if (badge) badge.hidden = !ui.playerView;
  boardCanvas?.classList.toggle('cross', wantsCrosshair());
  const hint = queryElement('#hint');
  if (hint) {
    hint.textContent = toolbarHint();
    hint.hidden = !hint.textContent;
  }
  // A note being written is dropped when the editor takes the board.
  if (ui.editMode) closeNoteEditor(false);
}

function chooseBoardTool(tool: BoardTool): void {
  ui.boardTool = tool;
  closeNoteEditor(false);
  ui.fogBrushMode = false;
  renderToolbar();
}

function toggleGrid(): void {
  changeTable({ settings: true }, (table) => {
    table.grid = !table.grid;
  });
}

function toggleLights(): void {
  changeTable({ lights: true }, (table) => {
    table.lights = !table.lights;
  });
}

/**
 * The players' view is a way of looking, not part of the table: nothing is saved, but every
 * view of the tokens and the fog shows them as the players would.
 */
function togglePlayerView(): void {
  ui.playerView = !ui.playerView;
  if (ui.playerView) {
    const sheetToken = ui.sheetTokenId === null ? undefined : tokenById(ui.sheetTokenId);
    if (sheetToken?.hidden) {
      ui.sheetTokenId = null;
      routines.renderSheet();
    }
    const selected = ui.selectedTokenId === null ? undefined : tokenById(ui.selectedTokenId);
    if (selected?.hidden) selectToken(null);
  }
  changeTable({ tokens: 'all', fog: true }, undefined, { save: false });
  renderToolbar();
}

/** A locked player's view stays where the game master put it: the button frames nothing then. */
function recentreView(): void {
  if (!routines.isCameraLocked()) fitView();
}

export function bindToolbar(): void {
  document.querySelectorAll<HTMLElement>('[data-pt]').forEach((b) => b.addEventListener('click', () => chooseBoardTool(b.dataset.pt as BoardTool)));
  queryElement('#gridBtn')?.addEventListener('click', toggleGrid);
  queryElement('#lightBtn')?.addEventListener('click', toggleLights);
  queryElement('#viewBtn')?.addEventListener('click', togglePlayerView);
  queryElement('#centerBtn')?.addEventListener('click', recentreView);
}
