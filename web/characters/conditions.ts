// The fifteen conditions a token can carry, their timing in combat rounds and their sheet chips.
import type { Token } from './types';
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { sheetUi } from './sheetState';
import { changeToken, changeTokenInPlace } from './tokenChange';

export interface Condition {
  key: string;
  label: string;
  color: string;
  /** Stroked path data on a 24 × 24 grid. */
  icon: string;
}

export const CONDITION_DURATION_MAX = 99;

export const CONDITIONS: readonly Condition[] = [
  { key: 'prone', label: 'À terre', color: '#c9a45c', icon: 'M3 19h18M5 15h11M19 14.5a1.8 1.8 0 1 1 0.01 0' },
  { key: 'poisoned', label: 'Empoisonné', color: '#5fae5a', icon: 'M12 3c3 4.5 6 7.5 6 11a6 6 0 0 1-12 0c0-3.5 3-6.5 6-11z' },
  { key: 'invisible', label: 'Invisible', color: '#8fb6e8', icon: 'M2 12s3.5-6 10-6 10 6 10 6-3.5 6-10 6S2 12 2 12zM4 4l16 16' },
  { key: 'stunned', label: 'Étourdi', color: '#e6c34a', icon: 'M12 3l2.6 5.6 6.1.6-4.6 4.1 1.3 6-5.4-3.1-5.4 3.1 1.3-6-4.6-4.1 6.1-.6z' },
  { key: 'charmed', label: 'Charmé', color: '#e07aa8', icon: 'M12 20s-7.5-4.6-7.5-10A4 4 0 0 1 12 7.5 4 4 0 0 1 19.5 10c0 5.4-7.5 10-7.5 10z' },
  { key: 'frightened', label: 'Effrayé', color: '#9b6ad0', icon: 'M12 4v11M12 19.5v.5' },
  { key: 'grappled', label: 'Agrippé', color: '#d98a3c', icon: 'M7 12V6M10 11V4.5M13 11V4.5M16 12V6M7 12c0 5 2 8 6 8s5-3 5-6v-3l-2 1' },
  { key: 'restrained', label: 'Entravé', color: '#9a958a', icon: 'M4 9a3 3 0 0 1 6 0v6a3 3 0 0 1-6 0zM14 9a3 3 0 0 1 6 0v6a3 3 0 0 1-6 0zM10 12h4' },
  { key: 'blinded', label: 'Aveuglé', color: '#6d7380', icon: 'M3 10c3 4 15 4 18 0M7 13l-1.5 3M12 14v3.5M17 13l1.5 3' },
  { key: 'deafened', label: 'Assourdi', color: '#7f8c99', icon: 'M8 9a5 5 0 0 1 10 0c0 3-3 4-3 7a3 3 0 0 1-5.5 1.5M11 10a2 2 0 0 1 4 0M4 4l16 16' },
  { key: 'paralyzed', label: 'Paralysé', color: '#d4c25a', icon: 'M13 2L5 13h6l-1 9 8-11h-6z' },
  { key: 'unconscious', label: 'Inconscient', color: '#8a8fb0', icon: 'M4 5h7l-7 8h7M13 11h7l-7 8h7' },
  { key: 'concentration', label: 'Concentration', color: '#6a9be0', icon: 'M12 3a9 9 0 1 1-.01 0zM12 8.5a3.5 3.5 0 1 1-.01 0z' },
  {
    key: 'blessed',
    label: 'Béni',
    color: '#f0d79a',
    icon: 'M12 8a4 4 0 1 1-.01 0zM12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1',
  },
  { key: 'burning', label: 'Enflammé', color: '#e0573a', icon: 'M12 2c1 4 5 6 5 11a5 5 0 0 1-10 0c0-2.5 1.5-4 2.5-5 0 2 1 3 2 3.5C12 9 11 6 12 2z' },
];

const BY_KEY = new Map(CONDITIONS.map((c) => [c.key, c]));

export function conditionByKey(key: string): Condition | undefined {
  return BY_KEY.get(key);
}

/** The token's known conditions in the order they were set; unknown keys are ignored. */
export function tokenConditions(token: ReadonlyToken): Condition[] {
  return (Array.isArray(token.conds) ? token.conds : []).flatMap((k) => BY_KEY.get(k) ?? []);
}

export function conditionIconSvg(key: string): string {
  const c = BY_KEY.get(key);
  if (!c) return '';
  return `<svg class="ci" viewBox="0 0 24 24" aria-hidden="true"><path d="${c.icon}"/></svg>`;
}

/** A typed duration: empty or not a number reads 0 (until removed), whole rounds, at most 99. */
export function clampConditionDuration(value: unknown): number {
  const n = Number(value);
  if (value === '' || value === null || !Number.isFinite(n)) return 0;
  return Math.min(CONDITION_DURATION_MAX, Math.max(0, Math.round(n)));
}

/** The chips row of a sheet; `readOnly` shows the durations as text without picker or removal. */
export function conditionsHtml(token: ReadonlyToken, readOnly = false): string {
  const timers = token.condT ?? {};
  const chips = tokenConditions(token).map((c) => {
    const left = timers[c.key];
    const chipStyle = ` style="--c:${c.color}"`;
    if (readOnly) {
      const rounds = left ? ` <small>${left} r.</small>` : '';
      return `<span class="cchip on"${chipStyle}>${conditionIconSvg(c.key)}${escapeHtml(c.label)}${rounds}</span>`;
    }
    return (
      `<span class="cgrp"><button type="button" class="cchip on"${chipStyle} data-cond="${c.key}" title="Retirer l’état ${escapeHtml(c.label)}">` +
      `${conditionIconSvg(c.key)}${escapeHtml(c.label)}<span aria-hidden="true">×</span></button>` +
      `<input type="number" class="cdur" min="0" max="99" step="1" data-cdur="${c.key}" value="${left ? left : ''}" placeholder="∞"` +
      ` title="Durée en rounds de combat (vide = jusqu’à ce qu’on le retire)" aria-label="Durée de l’état ${escapeHtml(c.label)} en rounds"></span>`
    );
  });
  if (readOnly) return chips.length ? `<div class="conds">${chips.join('')}</div>` : '';
  const open = sheetUi.conditionPickerOpen;
  chips.push(`<button type="button" class="cchip add" id="condAdd" aria-expanded="${open}">${open ? 'Fermer' : '+ État'}</button>`);
  let picker = '';
  if (open) {
    const has = new Set(token.conds ?? []);
    picker =
      '<div class="cpick">' +
      CONDITIONS.map(
        (c) =>
          `<button type="button" class="cchip" style="--c:${c.color}" data-cond="${c.key}" aria-pressed="${has.has(c.key)}">${conditionIconSvg(c.key)}${escapeHtml(c.label)}</button>`,
      ).join('') +
      '</div>';
  }
  return `<div class="conds">${chips.join('')}</div>${picker}`;
}

export function toggleCondition(token: ReadonlyToken, key: string): void {
  const c = BY_KEY.get(key);
  if (!c) return;
  const added = !token.conds?.includes(key);
  changeToken(token.id, {}, (t) => {
    const conds = Array.isArray(t.conds) ? t.conds : (t.conds = []);
    const at = conds.indexOf(key);
    if (at >= 0) {
      conds.splice(at, 1);
      if (t.condT) delete t.condT[key];
    } else {
      conds.push(key);
    }
  });
  const name = `<strong>${escapeHtml(token.name)}</strong>`;
  if (key === 'concentration') routines.showSystemLine(`${name}${added ? ' se concentre sur un sort.' : ' perd sa concentration.'}`);
  else routines.showSystemLine(`${name}${added ? ' est maintenant ' : ' n’est plus '}${escapeHtml(c.label.toLowerCase())}.`);
}

/** A duration typed in its chip's field, which shows it already. */
export function setConditionDuration(token: ReadonlyToken, key: string, value: unknown): void {
  if (!BY_KEY.has(key)) return;
  const rounds = clampConditionDuration(value);
  changeTokenInPlace(token.id, {}, (t) => {
    const timers = t.condT && typeof t.condT === 'object' ? t.condT : (t.condT = {});
    if (rounds === 0) delete timers[key];
    else timers[key] = rounds;
  });
}

/** One turn passes to the token, taken writable inside a change of the table: each timed condition loses a round; those at 0 end. */
export function tickConditions(token: Token | null | undefined): void {
  if (!token || !token.condT || typeof token.condT !== 'object') return;
  const conds = Array.isArray(token.conds) ? token.conds : [];
  const ended: string[] = [];
  for (const key of Object.keys(token.condT)) {
    if (!conds.includes(key)) {
      delete token.condT[key];
      continue;
    }
    const left = Number(token.condT[key]) - 1;
    if (left > 0 && Number.isFinite(left)) {
      token.condT[key] = left;
      continue;
    }
    delete token.condT[key];
    conds.splice(conds.indexOf(key), 1);
    const label = BY_KEY.get(key)?.label;
    if (label) ended.push(label.toLowerCase());
  }
  if (ended.length) {
    routines.postSystemLine(`Fin d’effet : <strong>${escapeHtml(token.name)}</strong> n’est plus ${escapeHtml(ended.join(', '))}.`);
  }
}
