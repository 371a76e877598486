// The animated effects a token wears, its opacity and its death mark, as the menu and the
// sheet's effects box switch them.
import type { Token } from '../model/token';
import { escapeHtml, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { safeHexColor } from '../core/color';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { NET, session } from '../core/session';
import { tokenOpacity } from '../board/geometry';
import { auraColor, DEFAULT_AURA_COLOR, MAX_AURA_METRES } from './tokenAura';
import { isTokenEffectKey, TOKEN_EFFECT_LIST, type TokenEffectKey } from './tokenEffectKinds';

const AURA_STEP_METRES = 1.5;

/** The game master's own edit wins over a player's copy of the token that crosses it. */
export function stampGmTouch(token: ReadonlyToken): void {
  if (session.role === 'gm') NET.gmTouch[token.id] = Date.now();
}

/** The game master's own change of a token's look: stamped, then applied (and saved unless live). */
function changeTokenLook(token: ReadonlyToken, change: (t: Token) => void, save = true): void {
  stampGmTouch(token);
  changeTable(
    { tokens: [token.id] },
    (table) => {
      const t = tokenToChange(table, token.id);
      if (t) change(t);
    },
    { save },
  );
}

export function toggleTokenEffect(token: ReadonlyToken, key: string): void {
  if (!isTokenEffectKey(key)) return;
  const added = !(Array.isArray(token.fx) && token.fx.includes(key));
  changeTokenLook(token, (t) => {
    const fx = Array.isArray(t.fx) ? t.fx : (t.fx = []);
    if (added) fx.push(key);
    else fx.splice(fx.indexOf(key), 1);
  });
  if (added && key === 'rage') routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> entre en rage !`);
}

export function setDead(token: ReadonlyToken, dead: boolean): void {
  changeTokenLook(token, (t) => (t.dead = dead));
  if (dead) routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> est mort.`);
}

/** One switch per effect, pressed for those the token wears; a click names its effect in `data-fx`. */
export function tokenEffectChipsHtml(token: ReadonlyToken): string {
  const fx = Array.isArray(token.fx) ? token.fx : [];
  return TOKEN_EFFECT_LIST.map(
    ([key, { label, color }]) => `<button type="button" class="fxchip" data-fx="${key}" aria-pressed="${fx.includes(key)}" style="--c:${color}">${escapeHtml(label)}</button>`,
  ).join('');
}

export function tokenEffectsHtml(token: ReadonlyToken): string {
  let html =
    `<div class="fxbox"><div class="fxrow"><label class="field fxa">Opacité <input type="range" data-fxalpha min="15" max="100" step="5" value="${Math.round(tokenOpacity(token) * 100)}" aria-label="Opacité du jeton"></label>` +
    `<label class="check"><input type="checkbox" data-fxdead${token.dead ? ' checked' : ''}> Mort</label></div>` +
    `<div class="fxchips">${tokenEffectChipsHtml(token)}</div>`;
  if (Array.isArray(token.fx) && token.fx.includes('aura' satisfies TokenEffectKey)) {
    const radius = Number(token.auraR) > 0 ? Number(token.auraR) : 3;
    const color = auraColor(token);
    html +=
      `<div class="fxrow"><label class="field">Rayon de l’aura (m) <input type="number" data-fxaura min="1.5" max="${MAX_AURA_METRES}" step="1.5" value="${escapeHtml(radius)}"></label>` +
      `<label class="field">Couleur <input type="color" data-fxauc value="${color}"></label></div>`;
  }
  return html + '</div>';
}

/** The aura radius the editor stores: at least one cell, 3 m when cleared, at most the cap. */
export function auraFromInput(value: string): number {
  const n = Number(value);
  return Math.min(MAX_AURA_METRES, Math.max(AURA_STEP_METRES, Number.isFinite(n) && n ? n : 3));
}

/** The sheet's effects box; true when the event was its own. */
export function handleTokenEffectInput(event: Event, token: ReadonlyToken | undefined): boolean {
  if (!token) return false;
  const target = event.target as HTMLElement | null;
  if (!target) return false;
  if (event.type === 'click') {
    const chip = target.closest<HTMLElement>('[data-fx]');
    if (!chip) return false;
    toggleTokenEffect(token, chip.dataset.fx ?? '');
    return true;
  }
  const input = target as HTMLInputElement;
  // A slider being dragged shows its value at once; the release saves it.
  const saved = event.type === 'change';
  const d = input.dataset;
  if (d.fxalpha !== undefined) {
    changeTokenLook(token, (t) => (t.alpha = input.value === '' ? 1 : Number(input.value) / 100), saved);
  } else if (d.fxdead !== undefined) {
    if (saved) setDead(token, input.checked);
  } else if (d.fxaura !== undefined) {
    changeTokenLook(token, (t) => (t.auraR = auraFromInput(input.value)), saved);
  } else if (d.fxauc !== undefined) {
    changeTokenLook(token, (t) => (t.auraC = safeHexColor(input.value, DEFAULT_AURA_COLOR)), saved);
  } else return false;
  return true;
}
