// Actions of the side panel and the sheet that belong to no section of their own: a new token,
// damage and healing typed in the tracking section, the board cell of a drop, a new portrait.
import type { Token } from './types';
import { CELL_SIZE, state, type TableState } from '../core/state';
import { routines } from '../core/routines';
import { escapeHtml, getSheetToken, queryElement, type ReadonlyToken } from '../core/helpers';
import { changeTable } from '../core/table-changes';
import { safeHexColor } from '../core/color';
import { hundredths } from '../common/boardGeometry';
import { changeHitPoints } from '../board/hitPoints';
import { encodeCanvas } from '../maps/mapImport';
import { activeCustomSystem } from '../common/customRules';
import { normalizeSheet } from './sheets';
import { NEW_NAME_MAX, NPC_COLOR, PC_COLOR } from './partyPanel';
import { rosterOf, viewCentreCell } from './placement';
import { changeToken } from './tokenChange';
import { readDataUrl } from '../core/files';

export const NEW_TOKEN_HP = 10;
export const PORTRAIT_MAX_SIDE = 900;
export const PORTRAIT_QUALITY = 0.86;

/** Hit points of a new token under custom rules: the first gauge's maximum, when it is a real one. */
function customStartHp(): number {
  const max = Number(activeCustomSystem(state)?.res?.[0]?.max);
  return Number.isFinite(max) && max > 0 ? max : NEW_TOKEN_HP;
}

/** A new token of the table being changed, which gives it the next id. */
export function newToken(table: TableState, name: string, color: string, pj: boolean, at: [number, number]): Token {
  const hp = activeCustomSystem(state) ? customStartHp() : NEW_TOKEN_HP;
  const token: Token = {
    id: table.nextId++,
    name: name.trim().slice(0, NEW_NAME_MAX) || 'Inconnu',
    color: safeHexColor(color, NPC_COLOR),
    x: at[0],
    y: at[1],
    hp,
    max: hp,
    init: 0,
    size: 1,
    vision: 0,
    hidden: false,
  };
  if (pj) {
    token.pj = true;
    if (token.color.toLowerCase() === NPC_COLOR) token.color = PC_COLOR;
  }
  return normalizeSheet(token);
}

export function createToken(): void {
  const nameField = queryElement<HTMLInputElement>('#newName');
  const name = nameField?.value ?? '';
  // Emptied before the side column is drawn again: a second click makes no twin of this one.
  if (nameField) nameField.value = '';
  const color = queryElement<HTMLInputElement>('#newColor')?.value ?? NPC_COLOR;
  const pj = queryElement<HTMLSelectElement>('#newKind')?.value === 'pj';
  const at = viewCentreCell();
  const made: Token[] = [];
  changeTable({ tokens: 'all' }, (table) => {
    const token = newToken(table, name, color, pj, at);
    rosterOf(table).push(token);
    made.push(token);
  });
  const [token] = made;
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> est créé dans la réserve.`);
  routines.openSheet(token.id);
}

/** The chat line of a change typed in the tracking section. */
export function damageLine(token: ReadonlyToken, amount: number, healing: boolean, absorbed: number): string {
  const name = `<strong>${escapeHtml(token.name)}</strong>`;
  const tally = `(${token.hp}/${token.max})`;
  if (healing) return `${name} regagne <b>${amount}</b> PV ${tally}.`;
  const spare = absorbed > 0 ? ` (${absorbed} absorbés par ses PV temporaires)` : '';
  return `${name} subit <b>${amount}</b> dégâts${spare} ${tally}.${token.hp <= 0 ? ' Il s’effondre.' : ''}`;
}

/** Applies the amount typed as damage (sign −1) or healing (+1) to the open token. */
export function applyDamageOrHealing(sign: number): void {
  const field = queryElement<HTMLInputElement>('#dmgVal');
  const amount = Math.abs(Number(field?.value || 0));
  const token = getSheetToken();
  if (!token || !Number.isFinite(amount) || amount === 0) return;
  const healing = sign > 0;
  let absorbed = 0;
  changeToken(token.id, { fog: true }, (t) => {
    absorbed = changeHitPoints(t, healing ? amount : -amount).absorbed;
  });
  routines.showSystemLine(damageLine(token, amount, healing, absorbed));
  if (field) field.value = '';
  const hpField = queryElement<HTMLInputElement>('#sheetBody [data-p="hp"]');
  if (hpField) hpField.value = String(token.hp);
  const thpField = queryElement<HTMLInputElement>('#sheetBody [data-p="thp"]');
  if (thpField) thpField.value = String(token.thp ?? 0);
}

/** The cell where a dropped token of that size stands with its centre under the pointer. */
export function dropCell(point: { x: number; y: number }, size: number, grid = state.grid): [number, number] {
  const half = (Number(size) || 1) / 2;
  const x = point.x / CELL_SIZE - half;
  const y = point.y / CELL_SIZE - half;
  return grid ? [Math.round(x), Math.round(y)] : [hundredths(x), hundredths(y)];
}

function decodeImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('image illisible'));
    image.src = url;
  });
}


/** A chosen picture, reduced and re-encoded, goes to the cropper as the open token's new portrait. */
export async function loadPortrait(input: HTMLInputElement): Promise<void> {
  const token = getSheetToken();
  const file = input.files?.[0];
  // Emptied at once so that choosing the same file again still fires.
  input.value = '';
  if (!token || !file) return;
  try {
    const source = await decodeImage(await readDataUrl(file));
    const k = Math.min(1, PORTRAIT_MAX_SIDE / Math.max(source.naturalWidth, source.naturalHeight));
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.trunc(source.naturalWidth * k));
    canvas.height = Math.max(1, Math.trunc(source.naturalHeight * k));
    canvas.getContext('2d')?.drawImage(source, 0, 0, canvas.width, canvas.height);
    const encoded = encodeCanvas(canvas, PORTRAIT_QUALITY);
    routines.openCropper(token, await decodeImage(encoded), encoded, null, true);
  } catch {
    // A file that does not decode as an image changes nothing.
  }
}
