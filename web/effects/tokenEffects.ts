// The animated effects a token wears, its opacity and its death mark, as the menu and the
// sheet's effects box switch them.
import type { Token } from '../model/token';
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { announceChange, commitChange } from '../core/table-changes';
import { NET, session } from '../core/session';
import { ui } from '../core/state';
import { tokenOpacity } from '../common/boardGeometry';
import { MAX_AURA_METRES } from './tokenParticles';

/** [key, label, colour]; the colour tints the effect's chip. */
export type TokenEffect = readonly [key: string, label: string, color: string];

export const TOKEN_EFFECTS: readonly TokenEffect[] = [
  ['rage', 'Rage', '#e0473a'],
  ['aura', 'Aura', '#e7c77c'],
  ['sacre', 'Bénédiction', '#f3dc9c'],
  ['feu', 'Enflammé', '#ff8a2a'],
  ['glace', 'Gelé', '#8fd3ff'],
  ['ombre', 'Ombre', '#7a5aa8'],
  ['bouclier', 'Bouclier', '#6aa8ff'],
  ['concentration', 'Concentration', '#b58cff'],
];

const DEFAULT_AURA_COLOR = '#e7c77c';
const AURA_STEP_METRES = 1.5;

/** The game master's own edit wins over a player's copy of the token that crosses it. */
export function stampGmTouch(token: Token): void {
  if (session.role === 'gm') NET.gmTouch[token.id] = Date.now();
}

export function toggleTokenEffect(token: Token, key: string): void {
  if (!TOKEN_EFFECTS.some(([k]) => k === key)) return;
  stampGmTouch(token);
  const fx = Array.isArray(token.fx) ? token.fx : (token.fx = []);
  const at = fx.indexOf(key);
  if (at >= 0) fx.splice(at, 1);
  else fx.push(key);
  if (at < 0 && key === 'rage') routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> entre en rage !`);
  commitChange();
  if (ui.sheetTokenId === token.id) routines.renderSheet();
}

export function setDead(token: Token, dead: boolean): void {
  stampGmTouch(token);
  token.dead = dead;
  if (dead) routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> est mort.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
}

const pressed = (on: boolean) => ` aria-pressed="${on}"`;

export function tokenEffectsHtml(token: Token): string {
  const fx = Array.isArray(token.fx) ? token.fx : [];
  const chips = TOKEN_EFFECTS.map(
    ([key, label, color]) => `<button type="button" class="fxchip" data-fx="${key}"${pressed(fx.includes(key))} style="--c:${color}">${escapeHtml(label)}</button>`,
  ).join('');
  let html =
    `<div class="fxbox"><div class="fxrow"><label class="field fxa">Opacité <input type="range" data-fxalpha min="15" max="100" step="5" value="${Math.round(tokenOpacity(token) * 100)}" aria-label="Opacité du jeton"></label>` +
    `<label class="check"><input type="checkbox" data-fxdead${token.dead ? ' checked' : ''}> Mort</label></div>` +
    `<div class="fxchips">${chips}</div>`;
  if (fx.includes('aura')) {
    const radius = Number(token.auraR) > 0 ? Number(token.auraR) : 3;
    const color = /^#[0-9a-f]{6}$/i.test(String(token.auraC)) ? String(token.auraC) : DEFAULT_AURA_COLOR;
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
export function handleTokenEffectInput(event: Event, token: Token | undefined): boolean {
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
  const saved = event.type === 'change';
  const d = input.dataset;
  if (d.fxalpha !== undefined) {
    stampGmTouch(token);
    token.alpha = input.value === '' ? 1 : Number(input.value) / 100;
  } else if (d.fxdead !== undefined) {
    if (saved) setDead(token, input.checked);
    return true;
  } else if (d.fxaura !== undefined) {
    stampGmTouch(token);
    token.auraR = auraFromInput(input.value);
  } else if (d.fxauc !== undefined) {
    stampGmTouch(token);
    token.auraC = /^#[0-9a-f]{6}$/i.test(input.value) ? input.value : DEFAULT_AURA_COLOR;
  } else return false;
  if (saved) commitChange();
  else announceChange({});
  return true;
}
