// The delegated handlers of the side column and the sheet body: clicks, double-clicks, keys and
// section toggles, bound once on both containers since their markup is rebuilt again and again.
// The party panel binds its own handlers on the side column for its tabs, cards, creation row,
// folders and reserve copy box; this dispatch leaves those to it.
import type { Attack, CharacterSheet, SheetItem, Token } from './types';
import { getSheetToken, queryElement, tokenById, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { ui } from '../core/state';
import { confirmDeleteToken } from '../board/tokenRemoval';
import { activeCustomSystem, newCustomAction } from './customRules';
import { setPlayerCharacter } from './playerCharacter';
import { toggleCondition } from './conditions';
import { handleAbilityClick } from './abilities';
import { longRest, shortRest, toggleSpellSlot } from './resources';
import { rollFromSheet } from './sheetRolls';
import { openSheet, refreshSheetValues, renderSheet } from './sheetWindow';
import { handleSheetInput } from './sheetInput';
import { sheetUi } from './sheetState';
import { changeToken, changeTokenInPlace } from './tokenChange';

const NEXT_PIP = [1, 2, 0];

function newAttack(): Attack {
  return { name: 'Nouvelle attaque', stat: 'for', hit: 0, dmg: '1d6', dbonus: 0, type: '' };
}

/** The token a quick-view control acts on: the nearest `data-qid`, else the open sheet's. */
function quickToken(el: Element): ReadonlyToken | undefined {
  const qid = el.closest<HTMLElement>('[data-qid]')?.dataset.qid;
  return qid !== undefined ? tokenById(Number(qid)) : getSheetToken();
}

function selectNameField(path: string): void {
  queryElement<HTMLInputElement>(`#sheetBody [data-p="${path}"]`)?.select();
}

/** The lists of a sheet being changed, made on first use. */
function attacksOf(token: Token): Attack[] {
  const sheet = token.sheet as CharacterSheet;
  if (!Array.isArray(sheet.attacks)) sheet.attacks = [];
  return sheet.attacks;
}

function itemsOf(token: Token): SheetItem[] {
  const sheet = token.sheet as CharacterSheet;
  if (!Array.isArray(sheet.items)) sheet.items = [];
  return sheet.items;
}

/** How many entries a list of the sheet shown holds. */
function listLength(token: ReadonlyToken, key: 'attacks' | 'items'): number {
  const list = token.sheet?.[key];
  return Array.isArray(list) ? list.length : 0;
}

function itemAction(token: ReadonlyToken, el: HTMLElement): void {
  const d = el.dataset;
  if (d.iopen !== undefined) {
    const i = Number(d.iopen);
    sheetUi.openItemIndex = sheetUi.openItemIndex === i ? -1 : i;
    renderSheet(token);
  } else if (d.iedit !== undefined) {
    const i = Number(d.iedit);
    sheetUi.editedItemIndex = sheetUi.editedItemIndex === i ? -1 : i;
    sheetUi.openItemIndex = -1;
    renderSheet(token);
  } else if (d.idel !== undefined) {
    const at = Number(d.idel);
    sheetUi.editedItemIndex = -1;
    changeToken(token.id, {}, (t) => void itemsOf(t).splice(at, 1));
  } else {
    const added = listLength(token, 'items');
    sheetUi.editedItemIndex = added;
    sheetUi.openItemIndex = -1;
    sheetUi.sheetSectionsOpen.equip = true;
    changeToken(token.id, {}, (t) => void itemsOf(t).push({ name: 'Nouvel objet', qty: 1, desc: '' }));
    selectNameField(`sheet.items.${added}.name`);
  }
}

/** Rules in order: the first that matches the clicked element or an ancestor decides. */
export function handleSheetClick(event: MouseEvent): void {
  const target = event.target as Element | null;
  if (!target) return;
  const inBody = !!target.closest('#sheetBody');
  if (inBody && (handleAbilityClick(event) || routines.handleEffectControl(event))) return;
  const token = getSheetToken();
  const at = (selector: string) => target.closest<HTMLElement>(selector);
  let el: HTMLElement | null;
  if ((el = at('[data-pjset]'))) {
    if (session.role !== 'player') setPlayerCharacter(token, el.dataset.pjset === '1');
  } else if (at('[data-place],[data-tab],[data-beastres],[data-bdel]')) {
    // The party panel and the bestiary handle their own buttons.
  } else if ((el = at('[data-cond]'))) {
    if (token) toggleCondition(token, el.dataset.cond ?? '');
  } else if (at('#condAdd')) {
    sheetUi.conditionPickerOpen = !sheetUi.conditionPickerOpen;
    renderSheet(token);
  } else if (at('#saveBeast')) {
    if (token) routines.addToBestiary(token);
  } else if (at('#saveLib')) {
    if (token) routines.saveCharacterToLibrary(token);
  } else if (at('[data-pick],#addRes')) {
    // The party panel's cards and creation row.
  } else if (at('#toRoster')) {
    if (token) routines.stowToken(token);
  } else if ((el = at('[data-qabil]'))) {
    const owner = quickToken(el);
    if (owner) routines.useAbility(owner, Number(el.dataset.qabil));
  } else if ((el = at('[data-qroll]'))) {
    const [kind, arg = ''] = (el.dataset.qroll ?? '').split(':');
    const owner = quickToken(el);
    if (owner) rollFromSheet(kind, arg, owner);
  } else if ((el = at('[data-qopen]'))) openSheet(Number(el.dataset.qopen));
  else if ((el = at('[data-qpick]'))) {
    ui.quickViewTokenId = Number(el.dataset.qpick);
    routines.renderSideTab();
  } else if (at('#recropBtn')) {
    if (token) routines.recropPortrait(token);
  } else if ((el = at('[data-roll]'))) {
    const [kind, arg = ''] = (el.dataset.roll ?? '').split(':');
    rollFromSheet(kind, arg, token);
  } else if ((el = at('[data-skp]'))) {
    if (!token) return;
    const key = el.dataset.skp ?? '';
    const skills = (token.sheet as { readonly skills?: Readonly<Record<string, number>> } | undefined)?.skills;
    const pip = NEXT_PIP[Math.max(0, Math.min(2, Number(skills?.[key]) || 0))];
    changeTokenInPlace(token.id, {}, (t) => {
      const sheet = t.sheet as CharacterSheet;
      sheet.skills ??= {};
      sheet.skills[key] = pip;
    });
    el.className = `pip p${pip}`;
    refreshSheetValues(token);
  } else if ((el = at('[data-edit]'))) {
    const i = Number(el.dataset.edit);
    sheetUi.editedAttackIndex = sheetUi.editedAttackIndex === i ? -1 : i;
    renderSheet(token);
  } else if ((el = at('[data-iopen],[data-iedit],[data-idel],#addItem'))) {
    if (token) itemAction(token, el);
  } else if ((el = at('[data-del]'))) {
    if (!token) return;
    const index = Number(el.dataset.del);
    sheetUi.editedAttackIndex = -1;
    changeToken(token.id, {}, (t) => void attacksOf(t).splice(index, 1));
  } else if (at('#addAtk')) {
    if (!token) return;
    const added = listLength(token, 'attacks');
    const system = activeCustomSystem();
    sheetUi.editedAttackIndex = added;
    sheetUi.sheetSectionsOpen.actions = true;
    changeToken(token.id, {}, (t) => void attacksOf(t).push(system ? newCustomAction(system) : newAttack()));
    selectNameField(`sheet.attacks.${added}.name`);
  } else if ((el = at('[data-slot]'))) {
    const owner = quickToken(el);
    if (owner) toggleSpellSlot(owner, Number(el.dataset.slot), el.classList.contains('on'));
  } else if (at('#restShort')) {
    if (token) shortRest(token);
  } else if (at('#restLong')) {
    if (token) longRest(token);
  } else if (at('#hurtBtn')) routines.applyDamageOrHealing(-1);
  else if (at('#healBtn')) routines.applyDamageOrHealing(1);
  else if (at('#delTok')) {
    if (token) void confirmDeleteToken(token);
  }
}

function onDoubleClick(event: MouseEvent): void {
  const target = event.target as Element | null;
  const pick = target?.closest<HTMLElement>('[data-pick]');
  if (!pick) return;
  const button = target?.closest('button');
  if (button && button !== pick && pick.contains(button)) return;
  openSheet(Number(pick.dataset.pick));
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== 'Enter') return;
  const target = event.target as HTMLElement | null;
  if (!target) return;
  if (target.matches('.tcard[data-pick]')) openSheet(Number(target.dataset.pick));
  else if (target.id === 'newName') routines.createToken();
  else if (target.id === 'dmgVal') routines.applyDamageOrHealing(-1);
  else return;
  event.preventDefault();
}

function onSectionToggle(event: Event): void {
  const sec = event.target as HTMLDetailsElement | null;
  const key = sec?.dataset?.sec;
  if (key) sheetUi.sheetSectionsOpen[key] = sec.open;
}

export function bindSheetHandlers(): void {
  for (const root of [queryElement('#side'), queryElement('#sheetBody')]) {
    if (!root) continue;
    root.addEventListener('click', handleSheetClick);
    root.addEventListener('dblclick', onDoubleClick);
    root.addEventListener('keydown', onKeyDown);
    root.addEventListener('input', handleSheetInput);
    root.addEventListener('change', handleSheetInput);
    root.addEventListener('toggle', onSectionToggle, true);
  }
}
