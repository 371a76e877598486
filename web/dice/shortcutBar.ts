// The shortcut buttons of the dice bar and the editor that makes, changes and removes them.
import type { RollShortcut } from '../model/campaign';
import { escapeHtml, queryElement, tokenById, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { ICONS } from '../core/icons';
import { session } from '../core/session';
import type { TableState } from '../core/state';
import { changeTable, type TableChange } from '../core/table-changes';
import { showToast } from '../core/toast';
import { activeCustomSystem } from '../characters/customRules';
import { normalizeSheet } from '../characters/sheets';
import { DEFAULT_SHORTCUT_NAME, findShortcut, listShortcuts, runShortcut, shortcutToken, type ShortcutOwner } from './shortcuts';

const DND_PLACEHOLDER = 'Attaque: 1d20+DEX+MAÎ ; Dégâts: 1d6+DEX+3d6';
const PLAIN_PLACEHOLDER = '1d20+5 ; 2d6+3';
const DND_HINT = 'Utilise FOR, DEX, CON, INT, SAG, CHA (modificateurs), MAÎ (maîtrise) et NIV (niveau). ';
const CUSTOM_HINT = 'Utilise les abréviations de ton système. ';
const PARTS_HINT = 'Plusieurs jets : sépare-les par « ; » et donne-leur un nom avec « : ».';
const FOCUS_DELAY_MS = 30;

/** The shortcut being edited: its owner, and its index, or null for a new one. */
let editing: { owner: ShortcutOwner; index: number | null } | null = null;

function ownerKey(owner: ShortcutOwner): string {
  return owner === 'gm' ? 'gm' : String(owner);
}

function parseOwner(text: string): ShortcutOwner | null {
  if (text === 'gm') return 'gm';
  return /^\d+$/.test(text) ? Number(text) : null;
}

export function renderShortcutBar(): void {
  const bar = queryElement('#macroBar');
  if (!bar) return;
  const speaking = shortcutToken();
  const buttons = listShortcuts().map(({ owner, index, shortcut }) => {
    const title = `${shortcut.f}${owner === 'gm' ? ' · raccourci du MJ' : ''} · clic droit pour modifier`;
    return `<button type="button" class="mbtn" data-macro="${ownerKey(owner)}:${index}" title="${escapeHtml(title)}">${escapeHtml(shortcut.name || DEFAULT_SHORTCUT_NAME)}</button>`;
  });
  const forWhom = speaking ? ` pour ${speaking.name}` : session.role !== 'player' ? ' (MJ)' : '';
  buttons.push(`<button type="button" id="macroAdd" class="dtog ico" title="${escapeHtml(`Créer un raccourci${forWhom}`)}" aria-label="Créer un raccourci">${ICONS.plus}</button>`);
  bar.innerHTML = buttons.join('');
  bar.hidden = false;
}

function ownerToken(owner: ShortcutOwner): ReadonlyToken | undefined {
  return owner === 'gm' ? undefined : tokenById(owner);
}

/** What a change of the owner's list touches: the game master's are a table setting, a token's are on its sheet. */
function ownerPart(owner: ShortcutOwner): TableChange {
  return owner === 'gm' ? { settings: true } : { tokens: [owner] };
}

/** The owner's list in a table being changed, made on first use; for a token, on its sheet of the rules in play. */
function ownerList(table: TableState, owner: ShortcutOwner): RollShortcut[] | null {
  if (owner === 'gm') return (table.gmMacros ??= []);
  const token = tokenToChange(table, owner);
  if (!token) return null;
  normalizeSheet(token);
  const sheet = token.sheet as { macros?: RollShortcut[] } | undefined;
  if (!sheet) return null;
  if (!Array.isArray(sheet.macros)) sheet.macros = [];
  return sheet.macros;
}

function usesDndHints(owner: ShortcutOwner): boolean {
  if (activeCustomSystem()) return false;
  return owner === 'gm' || ownerToken(owner)?.sheet?.kind !== 'custom';
}

export function openShortcutEditor(owner: ShortcutOwner, index: number | null): void {
  const pop = queryElement('#macroPop');
  const existing = index === null ? undefined : findShortcut(owner, index);
  if (!pop || (index !== null && !existing)) return;
  editing = { owner, index };
  const token = ownerToken(owner);
  const heading = index === null ? 'Nouveau raccourci' : 'Modifier le raccourci';
  queryElement('#mTitle')!.textContent = `${heading} · ${token ? token.name : 'MJ'}`;
  const name = queryElement<HTMLInputElement>('#mName')!;
  const formula = queryElement<HTMLInputElement>('#mF')!;
  name.value = existing?.name ?? '';
  formula.value = existing?.f ?? '';
  const dnd = usesDndHints(owner);
  formula.placeholder = dnd ? DND_PLACEHOLDER : PLAIN_PLACEHOLDER;
  queryElement('#mHint')!.textContent = (dnd ? DND_HINT : token ? CUSTOM_HINT : '') + PARTS_HINT;
  queryElement('#mDel')!.hidden = index === null;
  pop.hidden = false;
  setTimeout(() => name.focus(), FOCUS_DELAY_MS);
}

export function closeShortcutEditor(): void {
  const pop = queryElement('#macroPop');
  if (pop) pop.hidden = true;
  editing = null;
}

function saveShortcut(): void {
  if (!editing) return;
  const name = queryElement<HTMLInputElement>('#mName')?.value.trim() || DEFAULT_SHORTCUT_NAME;
  const f = queryElement<HTMLInputElement>('#mF')?.value.trim() ?? '';
  if (!f) {
    showToast('Écris une formule');
    return;
  }
  const { owner, index } = editing;
  if (owner !== 'gm' && !ownerToken(owner)) return closeShortcutEditor();
  changeTable(ownerPart(owner), (table) => {
    const list = ownerList(table, owner);
    const existing = index === null ? undefined : list?.[index];
    if (existing) Object.assign(existing, { name, f });
    else list?.push({ name, f });
  });
  closeShortcutEditor();
  showToast('Raccourci enregistré');
}

function deleteShortcut(): void {
  if (!editing || editing.index === null) return;
  const { owner, index } = editing;
  if (findShortcut(owner, index)) changeTable(ownerPart(owner), (table) => void ownerList(table, owner)?.splice(index, 1));
  closeShortcutEditor();
}

function openNewShortcut(): void {
  const token = shortcutToken();
  if (token) openShortcutEditor(token.id, null);
  else if (session.role !== 'player') openShortcutEditor('gm', null);
  else showToast('Choisis ton personnage dans « Parler en tant que »');
}

function pressedShortcut(event: Event): { owner: ShortcutOwner; index: number } | null {
  const button = (event.target as Element).closest<HTMLElement>('.mbtn[data-macro]');
  const [ownerText, indexText] = (button?.dataset.macro ?? '').split(':');
  const owner = parseOwner(ownerText ?? '');
  return owner !== null && /^\d+$/.test(indexText ?? '') ? { owner, index: Number(indexText) } : null;
}

export function bindShortcuts(): void {
  const bar = queryElement('#macroBar');
  bar?.addEventListener('click', (e) => {
    if ((e.target as Element).closest('#macroAdd')) return openNewShortcut();
    const pressed = pressedShortcut(e);
    if (pressed) runShortcut(pressed.owner, pressed.index);
  });
  bar?.addEventListener('contextmenu', (e) => {
    const pressed = pressedShortcut(e);
    if (!pressed) return;
    e.preventDefault();
    openShortcutEditor(pressed.owner, pressed.index);
  });
  const pop = queryElement('#macroPop');
  pop?.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      saveShortcut();
    } else if (e.key === 'Escape') {
      closeShortcutEditor();
    }
  });
  queryElement('#mSave')?.addEventListener('click', saveShortcut);
  queryElement('#mDel')?.addEventListener('click', deleteShortcut);
  queryElement('#mCancel')?.addEventListener('click', closeShortcutEditor);
}
