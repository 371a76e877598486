// The animated effects a token wears and its death mark, as the menu and the sheet switch them.
import type { Token } from '../model/token';
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { noteEffectTouch } from '../core/session';
import { commitChange } from '../core/table-changes';
import { ui } from '../core/state';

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

export function toggleTokenEffect(token: Token, key: string): void {
  if (!TOKEN_EFFECTS.some(([k]) => k === key)) return;
  const fx = Array.isArray(token.fx) ? token.fx : (token.fx = []);
  const at = fx.indexOf(key);
  if (at >= 0) fx.splice(at, 1);
  else fx.push(key);
  noteEffectTouch(token.id);
  if (at < 0 && key === 'rage') routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> entre en rage !`);
  commitChange();
  if (ui.sheetTokenId === token.id) routines.renderSheet();
}

export function setDead(token: Token, dead: boolean): void {
  token.dead = dead;
  noteEffectTouch(token.id);
  if (dead) routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> est mort.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
}
