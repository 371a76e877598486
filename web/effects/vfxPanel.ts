// The floating panel "Effets visuels": shape, effect and duration of the next cast, and the list
// of lasting zones this participant may take away.
import { ui, state } from '../core/state';
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { onEscape } from '../core/escape-key';
import { boardCanvas } from '../board/canvas';
import { flyCameraTo } from '../board/camera';
import { formatMetres } from '../common/units';
import type { ReadonlyMark } from '../board/markGeometry';
import { VFX, VFX_GROUPS, VFX_SHAPES, effectOf, isEffectKey, isEffectShape, shapeLabel, type EffectShape, type VisualEffect } from './catalogue';
import { effectCentre, effectGeometry } from './effectGeometry';
import { drawableArea } from './effectPlays';
import { fetchEngine } from './lateEngine';
import { cancelAim } from './aim';
import { effectTool, vfxTool } from './toolState';

const LIST_POLL_MS = 900;

/** 24 × 24 strokes of each shape. */
export const VFX_SHAPE_ICONS: Readonly<Record<EffectShape, string>> = {
  cone: '<path d="M3 12 21 4v16z"/>',
  circle: '<circle cx="12" cy="12" r="8"/><circle cx="12" cy="12" r="1.5"/>',
  line: '<path d="M4 17 18 5l2 2L6 19z"/>',
  bolt: '<circle cx="17" cy="7" r="3.5"/><path d="M14 10 4 20M12 8 5 15M16 12l-7 7"/>',
  beam: '<path d="M4 20 20 4M8 13l3 3M11 10l3 3M14 7l3 3"/>',
  burst: '<path d="M12 2v5M12 17v5M2 12h5M17 12h5M5 5l3.5 3.5M15.5 15.5 19 19M19 5l-3.5 3.5M8.5 15.5 5 19"/>',
};
const TARGET_ICON = '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><circle cx="12" cy="12" r="7"/><circle cx="12" cy="12" r="2"/><path d="M12 2v4M12 18v4M2 12h4M18 12h4"/></svg>';

const HINTS: Readonly<Record<EffectShape, string>> = {
  burst: 'Clique sur la carte.',
  bolt: 'Glisse du lanceur jusqu’à la cible.',
  beam: 'Glisse du lanceur jusqu’à la cible.',
  circle: 'Glisse depuis le centre pour choisir le rayon.',
  cone: 'Glisse depuis l’origine (un jeton, par exemple) dans la direction voulue.',
  line: 'Glisse depuis l’origine (un jeton, par exemple) dans la direction voulue.',
};

let pollTimer: ReturnType<typeof setInterval> | null = null;
let lastListHtml: string | null = null;

export function effectSwatchStyle(effect: VisualEffect): string {
  const [c0, c1, c2] = effect.c;
  return `background:radial-gradient(circle at 40% 35%,${c0},${c1} 45%,${c2})`;
}

const pressed = (on: boolean) => ` aria-pressed="${on}"`;

export function vfxPanelHtml(): string {
  const shapes = VFX_SHAPES.map(
    ([key, label]) => `<button type="button" class="vsh" data-vsh="${key}"${pressed(key === vfxTool.sh)} title="${label}"><svg class="i" viewBox="0 0 24 24" aria-hidden="true">${VFX_SHAPE_ICONS[key]}</svg><span>${label}</span></button>`,
  ).join('');
  let html = `<div class="vfxsec"><div class="vfxl">Forme · ${shapeLabel(vfxTool.sh)}</div><div class="vfxshapes">${shapes}</div></div>`;
  for (const [g, label] of VFX_GROUPS) {
    const buttons = Object.entries(VFX)
      .filter(([, e]) => e.g === g)
      .map(([key, e]) => `<button type="button" class="vfx" data-vfx="${key}"${pressed(key === vfxTool.fx)}><i style="${effectSwatchStyle(e)}"></i>${escapeHtml(e.n)}</button>`)
      .join('');
    html += `<div class="vfxsec"><div class="vfxl">${escapeHtml(label)}</div><div class="vfxfx">${buttons}</div></div>`;
  }
  const bolt = vfxTool.sh === 'bolt';
  const lasting = vfxTool.stay && !bolt;
  html +=
    `<div class="vfxmode" role="group" aria-label="Durée"><button type="button" data-vstay="0"${pressed(!lasting)}>Animation</button>` +
    `<button type="button" data-vstay="1"${pressed(lasting)}${bolt ? ' disabled title="Un projectile ne reste pas sur la carte"' : ''}>Reste sur la carte</button></div>` +
    `<p class="vfxhint">${HINTS[vfxTool.sh]}</p><div id="vfxList"></div>`;
  return html;
}

/** Zones this participant manages: all of them for the game master, his own for a player. */
export function managedZones(): ReadonlyMark[] {
  const me = session.currentUser?.id;
  return state.marks.filter((m) => m?.kind === 'vfx' && (session.role !== 'player' || (!!me && m.owner === me)));
}

const UNKNOWN_EFFECT_NAME = 'Effet inconnu';

export function vfxListHtml(): string {
  const zones = managedZones();
  if (!zones.length) return '';
  const items = zones
    .map((m) => {
      // A zone of an effect this version does not know is drawn as fire, at its real size.
      const area = drawableArea(m);
      const effect = effectOf(String(m.fx));
      const name = isEffectKey(m.fx) ? effect.n : UNKNOWN_EFFECT_NAME;
      const len = area ? effectGeometry(area).len : 0;
      const id = escapeHtml(m.id);
      return (
        `<li><i style="${effectSwatchStyle(effect)}"></i><span>${escapeHtml(name)} <small>${escapeHtml(shapeLabel(String(m.sh)).toLowerCase())} · ${formatMetres(len)} m</small></span>` +
        `<button type="button" class="ibtn" data-vgo="${id}" title="Voir sur la carte">${TARGET_ICON}</button>` +
        `<button type="button" class="ibtn" data-vdel="${id}" title="Retirer">×</button></li>`
      );
    })
    .join('');
  return `<div class="vfxsec"><div class="vfxl">Sur la carte</div><ul class="vfxon">${items}</ul>${zones.length >= 2 ? '<button type="button" class="btn ghost sm" data-vdelall>Tout retirer</button>' : ''}</div>`;
}

export function refreshVfxList(): void {
  if (!vfxTool.open) return;
  const list = queryElement('#vfxList');
  if (!list) return;
  const html = vfxListHtml();
  if (html === lastListHtml) return;
  lastListHtml = html;
  list.innerHTML = html;
}

export function renderVfxPanel(): void {
  const body = queryElement('#vfxBody');
  if (body) body.innerHTML = vfxPanelHtml();
  lastListHtml = null;
  refreshVfxList();
}

export function setVfxPanelOpen(open: boolean): void {
  vfxTool.open = open;
  const panel = queryElement('#vfxPanel');
  if (panel) panel.hidden = !open;
  queryElement('#vfxBtn')?.setAttribute('aria-pressed', String(open));
  if (open) {
    fetchEngine();
    effectTool.pendingAim = null;
    ui.boardTool = 'vfx';
    ui.fogBrushMode = false;
    renderVfxPanel();
    pollTimer ??= setInterval(refreshVfxList, LIST_POLL_MS);
  } else {
    if (ui.boardTool === 'vfx') ui.boardTool = 'select';
    effectTool.sketch = null;
    if (pollTimer) clearInterval(pollTimer);
    pollTimer = null;
  }
  routines.renderToolbar();
  boardCanvas?.classList.toggle('cross', open);
}

/** A player's zones go from his board at once; the game master's removal is what the table keeps. */
function removeZones(ids: string[]): void {
  const player = session.role === 'player';
  const me = session.currentUser?.id;
  if (player) for (const id of ids) routines.broadcast('vfxdel', { id, u: me });
  changeTable(
    { marks: true },
    (table) => {
      for (const id of ids) {
        const at = table.marks.findIndex((m) => m?.kind === 'vfx' && m.id === id);
        if (at >= 0) table.marks.splice(at, 1);
      }
    },
    { save: !player },
  );
}

function onPanelClick(event: MouseEvent): void {
  const el = (event.target as Element | null)?.closest<HTMLElement>('button');
  if (!el) return;
  const d = el.dataset;
  if (d.vsh !== undefined) {
    if (isEffectShape(d.vsh)) vfxTool.sh = d.vsh;
    renderVfxPanel();
  } else if (d.vfx !== undefined) {
    const effect = VFX[d.vfx];
    if (!effect) return;
    vfxTool.fx = d.vfx;
    if (effect.sh) vfxTool.sh = effect.sh;
    renderVfxPanel();
  } else if (d.vstay !== undefined) {
    vfxTool.stay = d.vstay === '1';
    renderVfxPanel();
  } else if (d.vgo !== undefined) {
    const zone = state.marks.find((m) => m?.kind === 'vfx' && m.id === d.vgo);
    const area = zone && drawableArea(zone);
    if (area) {
      const c = effectCentre(area);
      flyCameraTo(c.x, c.y);
    }
  } else if (d.vdel !== undefined) removeZones([d.vdel]);
  else if (d.vdelall !== undefined) removeZones(managedZones().map((m) => m.id));
}

/** Escape drops an aim first, as a gesture under way, and closes the panel with the other panels. */
function escapeAim(): boolean {
  if (!effectTool.pendingAim) return false;
  cancelAim();
  return true;
}

function escapePanel(): boolean {
  if (!vfxTool.open) return false;
  setVfxPanelOpen(false);
  return true;
}

/** The board's context menu: an aim goes first, then the panel; which of the two it dismissed. */
export function dismissEffectTool(): 'aim' | 'panel' | null {
  if (effectTool.pendingAim) {
    cancelAim();
    return 'aim';
  }
  if (vfxTool.open) {
    setVfxPanelOpen(false);
    return 'panel';
  }
  return null;
}

export function bindVfxPanel(): void {
  queryElement('#vfxBtn')?.addEventListener('click', () => setVfxPanelOpen(!vfxTool.open));
  queryElement('#vfxClose')?.addEventListener('click', () => setVfxPanelOpen(false));
  queryElement('#vfxBody')?.addEventListener('click', onPanelClick);
  // Capture, before the toolbar's own handler sets its tool.
  document.querySelectorAll<HTMLElement>('[data-pt]').forEach((b) =>
    b.addEventListener(
      'click',
      () => {
        effectTool.pendingAim = null;
        if (!vfxTool.open) return;
        vfxTool.open = false;
        const panel = queryElement('#vfxPanel');
        if (panel) panel.hidden = true;
        queryElement('#vfxBtn')?.setAttribute('aria-pressed', 'false');
        effectTool.sketch = null;
        if (pollTimer) clearInterval(pollTimer);
        pollTimer = null;
      },
      true,
    ),
  );
  onEscape('gesture', escapeAim);
  onEscape('panel', escapePanel);
}
