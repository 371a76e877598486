// Aiming an action's visual effect: after a roll, the area follows the pointer from the acting
// token until a click casts it.
import { CELL_SIZE as C, state, ui } from '../core/state';
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { showToast } from '../core/toast';
import { requestBoardFrame } from '../core/board-frames';
import { tokenAt } from '../board/geometry';
import { hitFilter } from '../board/selection';
import { boardCanvas } from '../board/canvas';
import { snapToGrid } from '../maps/units';
import type { Attack, SheetAbility } from '../model/token';
import { VFX, VFX_GROUPS, VFX_SHAPES, effectOf, isEffectKey, isEffectShape, type EffectArea, type EffectShape } from './catalogue';
import { boundEffectLength } from './effectGeometry';
import { effectTool, vfxTool, type EffectAim } from './toolState';

export const DEFAULT_EFFECT_SIZES: Readonly<Partial<Record<EffectShape, number>>> = { cone: 4.5, circle: 6, line: 9 };
/** Sizes typed in an action, metres: beyond 200 cells the area is cut anyway. */
const MAX_ACTION_METRES = 300;

export type EffectAction = Pick<Attack, 'name'> & { vfx?: unknown; vsh?: unknown; vsz?: unknown; vstay?: unknown };

/** The centre of the square of the token under the point, or null. */
export function tokenCentreAt(p: { x: number; y: number }): { x: number; y: number } | null {
  const t = tokenAt(state.tokens, p, hitFilter());
  if (!t) return null;
  const side = (Number(t.size) || 1) * C;
  return { x: t.x * C + side / 2, y: t.y * C + side / 2 };
}

function actionShape(action: EffectAction, fx: string): EffectShape {
  if (isEffectShape(action.vsh)) return action.vsh;
  return effectOf(fx).sh ?? 'circle';
}

/** The aim of an action for a token; null when the action names no known effect. */
export function aimFor(token: ReadonlyToken | undefined, action: EffectAction): EffectAim | null {
  const fx = action.vfx;
  if (!isEffectKey(fx)) return null;
  const sh = actionShape(action, fx);
  const size = Number(action.vsz);
  const m = Number.isFinite(size) && size > 0 ? Math.min(MAX_ACTION_METRES, size) : (DEFAULT_EFFECT_SIZES[sh] ?? 0);
  const onBoard = !!token && state.tokens.includes(token);
  const side = onBoard ? (Number(token.size) || 1) * C : 0;
  return {
    fx, sh, m, stay: !!action.vstay,
    from: onBoard ? { x: token.x * C + side / 2, y: token.y * C + side / 2 } : null,
    r: side / 2,
    name: typeof action.name === 'string' ? action.name : '',
  };
}

export function aim(token: ReadonlyToken | undefined, action: EffectAction): void {
  const pending = aimFor(token, action);
  if (!pending) return;
  effectTool.pendingAim = pending;
  ui.boardTool = 'vfx';
  routines.renderToolbar();
  boardCanvas?.classList.add('cross');
  requestBoardFrame();
  showToast(`${pending.name || VFX[pending.fx].n} : clique sur la carte pour viser · Échap pour annuler`);
}

export function cancelAim(): void {
  effectTool.pendingAim = null;
  requestBoardFrame();
  if (ui.boardTool === 'vfx' && !vfxTool.open) {
    ui.boardTool = 'select';
    routines.renderToolbar();
  }
}

/** After a roll or a use: spectators watch and never aim. */
export function aimActionVfx(token: ReadonlyToken | undefined, action: EffectAction | undefined): void {
  if (!action || !isEffectKey(action.vfx) || session.spectator) return;
  aim(token, action);
}

export function aimToArea(a: EffectAim, point: { x: number; y: number }): EffectArea {
  const n = (a.m / 1.5) * C;
  const base = { sh: a.sh, fx: a.fx };
  const onToken = a.sh === 'bolt' || a.sh === 'beam' ? tokenCentreAt(point) : null;
  const o = onToken ?? (a.sh === 'circle' && state.grid ? snapToGrid(point) : { x: point.x, y: point.y });
  let area: EffectArea;
  if (a.sh === 'circle') area = { ...base, x: o.x, y: o.y, ex: o.x + n, ey: o.y };
  else if (a.sh === 'burst') {
    const c = tokenCentreAt(point) ?? point;
    area = { ...base, x: c.x, y: c.y, ex: c.x + 0.9 * C, ey: c.y };
  } else {
    const from = a.from ?? { x: o.x - C, y: o.y };
    const dx = o.x - from.x;
    const dy = o.y - from.y;
    const len = Math.hypot(dx, dy) || 1;
    const u = { x: dx / len, y: dy / len };
    if (a.sh === 'bolt' || a.sh === 'beam') area = { ...base, x: from.x, y: from.y, ex: o.x, ey: o.y };
    else area = { ...base, x: from.x + u.x * a.r, y: from.y + u.y * a.r, ex: from.x + u.x * (a.r + n), ey: from.y + u.y * (a.r + n) };
  }
  return boundEffectLength(area);
}

function sheetList<T>(token: ReadonlyToken, key: 'attacks' | 'abil'): T[] {
  const list = (token.sheet as Record<string, unknown> | undefined)?.[key];
  return Array.isArray(list) ? (list as T[]) : [];
}

/** Each replaces the operation it wraps, calling it first with the same arguments. */
export function wrapActionRoutines(): void {
  const rollAttack = routines.rollAttack;
  routines.rollAttack = (token, attack) => {
    const result = rollAttack(token, attack);
    aimActionVfx(token, attack);
    return result;
  };
  const rollFromCustomSheet = routines.rollFromCustomSheet;
  routines.rollFromCustomSheet = (token, kind, arg) => {
    const result = rollFromCustomSheet(token, kind, arg);
    if (kind === 'catk' && token) aimActionVfx(token, sheetList<Attack>(token, 'attacks')[Number(arg)]);
    return result;
  };
  const useAbility = routines.useAbility;
  routines.useAbility = (token, index) => {
    const ability: SheetAbility | undefined = token ? sheetList<SheetAbility>(token, 'abil')[index] : undefined;
    const available = !!ability && (!(Number(ability.uses) > 0) || (Number(ability.used) || 0) < Number(ability.uses));
    const result = useAbility(token, index);
    if (available) aimActionVfx(token, ability);
    return result;
  };
}

const selected = (on: boolean) => (on ? ' selected' : '');

export function actionVfxFieldsHtml(path: string, action: EffectAction): string {
  const p = escapeHtml(path);
  const current = typeof action.vfx === 'string' ? action.vfx : '';
  const groups = VFX_GROUPS.map(
    ([g, label]) =>
      `<optgroup label="${escapeHtml(label)}">` +
      Object.entries(VFX)
        .filter(([, e]) => e.g === g)
        .map(([key, e]) => `<option value="${key}"${selected(key === current)}>${escapeHtml(e.n)}</option>`)
        .join('') +
      '</optgroup>',
  ).join('');
  let html = `<label class="field">Effet visuel <select data-p="${p}.vfx" data-rerender="1"><option value="">Aucun</option>${groups}</select></label>`;
  if (!isEffectKey(current)) return html;
  const shape = actionShape(action, current);
  html += `<label class="field">Forme <select data-p="${p}.vsh" data-rerender="1">${VFX_SHAPES.map(([key, label]) => `<option value="${key}"${selected(key === shape)}>${label}</option>`).join('')}</select></label>`;
  if (shape !== 'bolt' && shape !== 'beam' && shape !== 'burst') {
    const size = Number(action.vsz) > 0 ? Number(action.vsz) : DEFAULT_EFFECT_SIZES[shape];
    html += `<label class="field">${shape === 'circle' ? 'Rayon' : 'Longueur'} (m) <input type="number" min="1.5" step="1.5" data-p="${p}.vsz" value="${escapeHtml(size)}"></label>`;
  }
  if (shape !== 'bolt') {
    html += `<label class="check full"><input type="checkbox" data-p="${p}.vstay"${action.vstay ? ' checked' : ''}> L’effet reste sur la carte (à retirer dans Effets visuels)</label>`;
  }
  return html;
}
