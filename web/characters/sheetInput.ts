// The input and change handler of the side column and the sheet body: each field writes its
// dotted path into the open token, clamped, saving on every keystroke without a rebuild. A field
// shows what it wrote: the handler redraws what follows it, the side column is left as it is.
import type { Token } from './types';
import { getSheetToken } from '../core/helpers';
import { routines } from '../core/routines';
import { isSafePath, setByPath } from './setByPath';
import { setConditionDuration } from './conditions';
import { keepInitiativeInStep } from './sheets';
import { refreshSheetNames, refreshSheetValues, renderSheet, renderSheetWindow } from './sheetWindow';
import { scheduleQuickViewRefresh } from './quickView';
import { changeTokenInPlace } from './tokenChange';

type Field = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

const SLOT_MAX = 9;

function numberOf(raw: string): number {
  const n = Number(raw);
  return raw.trim() === '' || !Number.isFinite(n) ? 0 : n;
}

/** The value a generic field stores: its clamps keep a token drawable and its numbers sane. */
export function clampFieldValue(path: string, value: string | number | boolean): string | number | boolean {
  if (path === 'name') return String(value).trim() === '' ? '?' : value;
  if (typeof value !== 'number') return value;
  if (path === 'max') return Math.max(1, value);
  if (path === 'thp' || path === 'vision') return Math.max(0, value);
  return value;
}

/** Slots and the spellcasting stat: a number is 0 to 9, a text kept. */
export function clampSlotValue(raw: string, numeric: boolean): string | number {
  return numeric ? Math.max(0, Math.min(SLOT_MAX, Math.round(numberOf(raw)))) : raw;
}

function isNumeric(field: Field): boolean {
  return (field instanceof HTMLInputElement && field.type === 'number') || field.hasAttribute('data-num');
}

function readValue(field: Field): string | number | boolean {
  if (field instanceof HTMLInputElement && field.type === 'checkbox') return field.checked;
  return isNumeric(field) ? numberOf(field.value) : field.value;
}

function dropFromCo(token: Token, userId: string): void {
  if (!Array.isArray(token.co)) return;
  token.co = token.co.filter((id) => id !== userId && id !== token.owner);
  if (!token.co.length) delete token.co;
}

function setCoOwner(token: Token, userId: string, on: boolean): void {
  const co = new Set(Array.isArray(token.co) ? token.co : []);
  if (on) co.add(userId);
  else co.delete(userId);
  if (token.owner) co.delete(token.owner);
  if (co.size) token.co = [...co];
  else delete token.co;
}

/** "Personne (MJ)" leaves the token to the game master: no owner, no co-owners. */
function setOwner(token: Token, userId: string): void {
  if (!userId) {
    delete token.owner;
    delete token.co;
    return;
  }
  token.owner = userId;
  dropFromCo(token, userId);
}

/** A sheet field's value written into the token, the initiative following the DEX score. */
function writeField(token: Token, path: string, value: unknown): void {
  setByPath(token, path, value);
  keepInitiativeInStep(token);
}

export function handleSheetInput(event: Event): void {
  const field = event.target as Field | null;
  if (!field || !(field instanceof HTMLElement)) return;
  const change = event.type === 'change';
  const inBody = !!field.closest('#sheetBody');
  if (inBody && routines.handleEffectControl(event)) return;
  const token = getSheetToken();
  const d = field.dataset;
  if (d.coown !== undefined) {
    const coOwner = d.coown;
    if (change && token) changeTokenInPlace(token.id, {}, (t) => setCoOwner(t, coOwner, (field as HTMLInputElement).checked));
    return;
  }
  const path = d.p;
  if (path === 'owner') {
    if (!change || !token) return;
    changeTokenInPlace(token.id, { fog: true }, (t) => setOwner(t, field.value));
    renderSheet();
    return;
  }
  if (path && (path.startsWith('sheet.slots.') || path === 'sheet.spellStat')) {
    if (!change || !token) return;
    changeTokenInPlace(token.id, {}, (t) => writeField(t, path, clampSlotValue(field.value, isNumeric(field))));
    renderSheet();
    scheduleQuickViewRefresh();
    return;
  }
  if (path && d.rerender !== undefined) {
    if (!change || !token) return;
    changeTokenInPlace(token.id, {}, (t) => writeField(t, path, isNumeric(field) ? Math.max(0, numberOf(field.value)) : field.value));
    renderSheet();
    return;
  }
  if (d.cdur !== undefined) {
    if (change && token) setConditionDuration(token, d.cdur, field.value);
    return;
  }
  if (!path || !token || !isSafePath(path)) return;
  const value = clampFieldValue(path, readValue(field));
  changeTokenInPlace(token.id, { fog: path === 'vision' || path === 'hidden' || path === 'hp' }, (t) => writeField(t, path, value));
  refreshSheetValues();
  if (path === 'name') refreshSheetNames(token);
  if (path === 'hidden') renderSheetWindow();
  if (!field.closest('#side')) scheduleQuickViewRefresh();
}
