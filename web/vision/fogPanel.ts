// The game master's fog panel: fog on or off, the brush and its size, reveal or cover all, line
// of sight for lit areas, and forgetting the explored areas for everyone.
import { CELL_SIZE, state, ui, type TableState } from '../core/state';
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import { onEscape } from '../core/escape-key';
import type { RevealedCells } from '../model/vision';
import { FOG_BRUSH_SIZES, fogBrush } from './fogReveals';
import { explorationMemory } from './explorationMemory';
import { allMapsBounds, type Rect } from '../common/mapGeometry';

export const MAX_REVEAL_ALL_CELLS = 40_000;

const LEGEND_ON =
  'Chaque personnage joueur voit autour de lui, voit ce qui est éclairé dans sa ligne de vue, et voit dans le noir jusqu’à sa <b>Vision</b> (fiche → Suivi du jeton). Les murs et les portes fermées bloquent la vue. Les zones déjà vues restent grisées.';
const LEGEND_OFF =
  'Active le brouillard pour cacher la carte aux joueurs : ils ne verront que ce que leurs personnages voient, et les zones que tu révèles au pinceau.';

/**
 * The keys of every cell under the maps' union, or null when there are more than the cap: the
 * count comes first, so a huge map never builds a huge list.
 */
export function revealAllCells(m: Rect): string[] | null {
  const c0 = Math.floor(m.x / CELL_SIZE);
  const c1 = Math.ceil((m.x + m.w) / CELL_SIZE);
  const r0 = Math.floor(m.y / CELL_SIZE);
  const r1 = Math.ceil((m.y + m.h) / CELL_SIZE);
  const count = Math.max(0, c1 - c0) * Math.max(0, r1 - r0);
  if (!Number.isFinite(count) || count > MAX_REVEAL_ALL_CELLS) return null;
  const keys: string[] = [];
  for (let c = c0; c < c1; c++) for (let r = r0; r < r1; r++) keys.push(`${c},${r}`);
  return keys;
}

function isOpen(): boolean {
  return queryElement('#fogPanel')?.hidden === false;
}

function pill(attr: string, value: string, label: string, on: boolean): string {
  return `<button type="button" class="pill sm" ${attr}="${escapeHtml(value)}" aria-pressed="${on}">${label}</button>`;
}

export function fogPanelHtml(): string {
  const on = !!state.fog;
  const parts = [`<h2>Brouillard de guerre</h2><div class="fogrow">${pill('data-fogset', 'on', 'Activé', on)}${pill('data-fogset', 'off', 'Désactivé', !on)}</div>`];
  if (!on) {
    parts.push(`<p class="legend">${LEGEND_OFF}</p>`);
    return parts.join('');
  }
  const mode = ui.fogBrushMode;
  parts.push(
    '<h4>Pinceau</h4><div class="fogrow">' +
      pill('data-fogpaint', 'reveal', 'Révéler', mode === 'reveal') +
      pill('data-fogpaint', 'hide', 'Cacher', mode === 'hide') +
      pill('data-fogpaint', '', 'Aucun', !mode) +
      '</div>',
    '<h4>Taille</h4><div class="fogrow">' + FOG_BRUSH_SIZES.map((n) => pill('data-fogbrush', String(n), `${n}×${n}`, fogBrush.size === n)).join('') + '</div>',
    '<div class="fogrow"><button type="button" class="btn sm" data-fogall="reveal">Tout révéler</button><button type="button" class="btn sm" data-fogall="hide">Tout recouvrir</button></div>',
    '<h4>Vision des joueurs</h4>',
    `<label class="check"><input type="checkbox" id="fogLos"${state.fogLOS !== false ? ' checked' : ''}> Les zones éclairées ne se voient qu’en ligne de vue</label>`,
    '<button type="button" class="btn sm" id="fogForget">Oublier les zones déjà explorées</button>',
    `<p class="legend">${LEGEND_ON}</p>`,
  );
  return parts.join('');
}

export function renderFogPanel(): void {
  const body = queryElement('#fogBody');
  if (!body || !isOpen()) return;
  body.innerHTML = fogPanelHtml();
}

function showPanel(open: boolean): void {
  const panel = queryElement('#fogPanel');
  if (panel) panel.hidden = !open;
  queryElement('#fogBtn')?.setAttribute('aria-expanded', String(open));
  if (!open) ui.fogBrushMode = false;
}

export function toggleFogPanel(): void {
  const open = !isOpen();
  showPanel(open);
  routines.renderToolbar();
  renderFogPanel();
  if (!open) return;
  for (const id of ['#scenesPanel', '#ambPanel', '#camPanel']) {
    const other = queryElement(id);
    if (other) other.hidden = true;
  }
  routines.renderScenes();
  routines.renderAmbience();
}

function closeFogPanel(): void {
  if (!isOpen()) return;
  showPanel(false);
  routines.renderToolbar();
}

function clearRevealed(revealed: RevealedCells): void {
  for (const key of Object.keys(revealed)) delete revealed[key];
}

function changeFog(change: (table: TableState) => void): void {
  changeTable({ fog: true }, change);
}

function revealAll(): void {
  const m = allMapsBounds(state);
  if (!m) return;
  const keys = revealAllCells(m);
  if (!keys) {
    showToast('Carte trop grande pour tout révéler d’un coup');
    return;
  }
  changeFog((table) => {
    const revealed = (table.revealed ??= {});
    for (const key of keys) revealed[key] = 1;
  });
  showToast('Toute la carte est révélée');
}

function forgetExploration(): void {
  const e = typeof state.expReset === 'number' && Number.isFinite(state.expReset) ? state.expReset : 0;
  // The counter this browser saw is the old one: the change drops its own memory too.
  explorationMemory.lastExpReset ??= e;
  changeFog((table) => {
    table.expReset = e + 1;
  });
  showToast('Mémoire d’exploration effacée pour tout le monde');
}

/** True when the click was one of the panel's buttons. */
function handlePanelClick(button: HTMLElement): boolean {
  const { fogset, fogpaint, fogbrush, fogall } = button.dataset;
  if (fogset !== undefined) {
    const on = fogset === 'on';
    if (!on) ui.fogBrushMode = false;
    changeFog((table) => {
      table.fog = on;
    });
  } else if (fogpaint !== undefined) {
    ui.fogBrushMode = fogpaint === 'reveal' || fogpaint === 'hide' ? fogpaint : false;
    if (ui.fogBrushMode) ui.boardTool = 'select';
  } else if (fogbrush !== undefined) {
    const size = FOG_BRUSH_SIZES.find((n) => String(n) === fogbrush);
    if (size) fogBrush.size = size;
  } else if (fogall === 'hide') {
    changeFog((table) => clearRevealed((table.revealed ??= {})));
    showToast('Toute la carte est recouverte');
  } else if (fogall === 'reveal') {
    revealAll();
  } else if (button.id === 'fogForget') {
    forgetExploration();
  } else {
    return false;
  }
  return true;
}

function onPanelClick(event: MouseEvent): void {
  const button = (event.target as Element | null)?.closest<HTMLElement>('button');
  if (!button || !handlePanelClick(button)) return;
  routines.renderToolbar();
  renderFogPanel();
}

function onPanelChange(event: Event): void {
  const input = event.target as HTMLInputElement | null;
  if (input?.id !== 'fogLos') return;
  changeFog((table) => {
    table.fogLOS = input.checked;
  });
}

/** Escape ends the brush first, as a gesture under way; the panel goes with the other panels. */
function escapeBrush(): boolean {
  if (!ui.fogBrushMode) return false;
  ui.fogBrushMode = false;
  routines.renderToolbar();
  renderFogPanel();
  return true;
}

function escapePanel(): boolean {
  if (!isOpen()) return false;
  closeFogPanel();
  return true;
}

function onFogButton(): void {
  if (ui.editMode) {
    // The editor and the fog panel never show together.
    ui.editMode = false;
    routines.clearEditorMapSelection();
    routines.renderMapEditor();
  }
  toggleFogPanel();
}

export function bindFogPanel(): void {
  queryElement('#fogBtn')?.addEventListener('click', onFogButton);
  queryElement('#fogClose')?.addEventListener('click', closeFogPanel);
  queryElement('#scenesBtn')?.addEventListener('click', closeFogPanel);
  queryElement('#soundBtn')?.addEventListener('click', closeFogPanel);
  queryElement('#fogBody')?.addEventListener('click', onPanelClick);
  queryElement('#fogBody')?.addEventListener('change', onPanelChange);
  onEscape('gesture', escapeBrush);
  onEscape('panel', escapePanel);
}
