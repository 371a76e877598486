// Capacities, spells and traits with limited uses: the sheet's list, its editor and the one-click use.
import type { SheetAbility, Token } from './types';
import { escapeHtml, getSheetToken, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { showToast } from '../core/toast';
import type { DeepReadonly } from '../model/readonly';
import { postChatMessage } from '../dice/chatFeed';
import { speakerFor } from '../dice/speakers';
import { activeCustomSystem } from './customRules';
import { sheetUi } from './sheetState';
import { changeToken } from './tokenChange';

type ReadonlyAbility = DeepReadonly<SheetAbility>;

export const ABILITY_KINDS: readonly [string, string][] = [
  ['cap', 'Capacité'],
  ['sort', 'Sort'],
  ['trait', 'Trait'],
];

const RECHARGES: readonly [string, string][] = [
  ['', 'Aucune'],
  ['court', 'Repos court'],
  ['long', 'Repos long'],
];

const plural = (n: number) => (n > 1 ? 's' : '');

function whole(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** The sheet's abilities: writable from a token being changed, read-only from the table as shown. */
export function abilitiesOf(token: Token | undefined): SheetAbility[];
export function abilitiesOf(token: ReadonlyToken | undefined): readonly ReadonlyAbility[];
export function abilitiesOf(token: ReadonlyToken | undefined): readonly ReadonlyAbility[] {
  const list = token?.sheet?.abil;
  return Array.isArray(list) ? list : [];
}

export function abilityKindLabel(ability: ReadonlyAbility): string {
  if (ability.kind === 'sort') {
    const lvl = whole(ability.lvl);
    return lvl > 0 ? `Sort niv. ${lvl}` : 'Tour de magie';
  }
  return ABILITY_KINDS.find(([k]) => k === ability.kind)?.[1] ?? 'Capacité';
}

export function usesLeft(ability: ReadonlyAbility): number {
  return Math.max(0, whole(ability.uses) - whole(ability.used));
}

function option(value: string, label: string, current: unknown): string {
  return `<option value="${escapeHtml(value)}"${value === String(current ?? '') ? ' selected' : ''}>${escapeHtml(label)}</option>`;
}

function usePips(ability: ReadonlyAbility, index: number): string {
  const uses = whole(ability.uses);
  if (uses <= 0) return '';
  const left = usesLeft(ability);
  let pips = '';
  for (let i = 0; i < uses; i++) {
    const on = i < left;
    pips +=
      `<button type="button" class="slot${on ? ' on' : ''}" data-ause="${index}"` +
      ` title="${on ? 'Utiliser' : 'Récupérer'} une utilisation" aria-label="Utilisation ${i + 1}, ${on ? 'disponible' : 'dépensée'}"></button>`;
  }
  const rech = ability.rech === 'court' || ability.rech === 'long' ? ` · recharge au repos ${ability.rech}` : '';
  return `<div class="uses"><span class="pips">${pips}</span><small>${left} / ${uses}${rech}</small></div>`;
}

function editorHtml(ability: ReadonlyAbility, index: number): string {
  const p = `sheet.abil.${index}`;
  const spell = ability.kind === 'sort';
  const level =
    spell && !activeCustomSystem()
      ? `<label>Niveau du sort <input type="number" min="0" max="9" data-p="${p}.lvl" value="${whole(ability.lvl)}" title="0 = tour de magie"></label>`
      : '';
  return (
    `<div class="ed">` +
    `<label>Nom <input data-p="${p}.name" value="${escapeHtml(ability.name)}" placeholder="${spell ? 'Boule de feu' : 'Second souffle'}"></label>` +
    `<label>Type <select data-p="${p}.kind" data-rerender>${ABILITY_KINDS.map(([k, l]) => option(k, l, ability.kind ?? 'cap')).join('')}</select></label>` +
    level +
    `<label>Utilisations <input type="number" min="0" max="20" data-p="${p}.uses" value="${whole(ability.uses)}" title="0 = illimité" data-rerender></label>` +
    `<label>Recharge <select data-p="${p}.rech" data-rerender>${RECHARGES.map(([k, l]) => option(k, l, ability.rech)).join('')}</select></label>` +
    routines.actionEffectFieldsHtml(p, ability) +
    `<label class="wide">Description <textarea data-p="${p}.desc" rows="3" placeholder="${
      spell ? 'Portée, durée, composantes, effets…' : 'Ce que fait la capacité, quand l’utiliser…'
    }">${escapeHtml(ability.desc)}</textarea></label>` +
    `<button type="button" class="danger" data-adel="${index}">Supprimer</button></div>`
  );
}

export function abilitiesHtml(token: ReadonlyToken, title = 'Notes'): string {
  const list = abilitiesOf(token);
  const rows = list.map((a, i) => {
    const edited = sheetUi.editedAbilityIndex === i;
    const open = !edited && sheetUi.openAbilityIndex === i;
    const chip = `<span class="chip${a.kind === 'sort' ? ' sp' : ''}">${escapeHtml(abilityKindLabel(a))}</span>`;
    const desc = open
      ? `<div class="adesc">${escapeHtml(a.desc)}<button type="button" class="mini" data-ashare="${i}">Montrer dans la discussion</button></div>`
      : '';
    return (
      `<div class="arow${open ? ' open' : ''}"><div class="ahead"><button type="button" class="aname" data-aopen="${i}">${escapeHtml(a.name || 'Capacité')} ${chip}${
        a.desc ? ' <span aria-hidden="true">▾</span>' : ''
      }</button><button type="button" class="pen" data-aedit="${i}" title="Modifier" aria-label="Modifier">✎</button></div>` +
      usePips(a, i) +
      (edited ? editorHtml(a, i) : desc) +
      `</div>`
    );
  });
  const body = rows.length ? rows.join('') : '<p class="hint">Aucune capacité ni aucun sort pour l’instant.</p>';
  const sheet = token.sheet as { feats?: unknown } | undefined;
  const feats = typeof sheet?.feats === 'string' && sheet.feats ? sheet.feats : '';
  const notes = feats ? `<label class="wide">${escapeHtml(title)} <textarea data-p="sheet.feats" rows="3">${escapeHtml(feats)}</textarea></label>` : '';
  return (
    `<div class="abils">${body}</div><div class="row"><button type="button" data-aadd="cap">+ Capacité</button>` +
    `<button type="button" data-aadd="sort">+ Sort</button></div>${notes}`
  );
}

export function toggleAbilityUse(token: ReadonlyToken, index: number, spend: boolean): void {
  const ability = abilitiesOf(token)[index];
  if (!ability) return;
  changeToken(token.id, {}, (t) => {
    const changed = abilitiesOf(t)[index];
    if (changed) changed.used = Math.max(0, Math.min(whole(changed.uses), whole(changed.used) + (spend ? 1 : -1)));
  });
  if (spend) {
    const left = whole(ability.uses) - whole(ability.used);
    const name = ability.name ? `<strong>${escapeHtml(ability.name)}</strong>` : 'une capacité';
    routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> utilise ${name} (${left} restante${plural(left)}).`);
  }
}

export function rechargeAbilities(token: Token, rest: 'court' | 'long'): void {
  for (const ability of abilitiesOf(token)) {
    if (ability.rech === 'court' || (rest === 'long' && ability.rech === 'long')) ability.used = 0;
  }
}

function postAbilityCard(token: ReadonlyToken, ability: ReadonlyAbility, sub: string): void {
  void postChatMessage({
    type: 'abil',
    sp: speakerFor(token.id),
    title: ability.name || 'Capacité',
    sub,
    desc: String(ability.desc ?? ''),
  });
}

export function useAbility(token: ReadonlyToken, index: number): void {
  const ability = abilitiesOf(token)[index];
  if (!ability) return;
  const limited = whole(ability.uses) > 0;
  if (limited && usesLeft(ability) <= 0) {
    showToast(`${ability.name || 'Cette capacité'} : plus d’utilisation (repos ${ability.rech || 'long'})`);
    return;
  }
  let sub = abilityKindLabel(ability);
  if (limited) {
    changeToken(token.id, {}, (t) => {
      const used = abilitiesOf(t)[index];
      if (used) used.used = whole(used.used) + 1;
    });
    const left = usesLeft(ability);
    sub += ` · ${left} restante${plural(left)}`;
  }
  postAbilityCard(token, ability, sub);
}

function newAbility(kind: string): SheetAbility {
  const spell = kind === 'sort';
  return { name: spell ? 'Nouveau sort' : 'Nouvelle capacité', kind: spell ? 'sort' : 'cap', lvl: spell ? 1 : 0, uses: 0, used: 0, rech: '', desc: '' };
}

/** The ability controls of the sheet body; true when the click was theirs. */
export function handleAbilityClick(event: Event): boolean {
  const target = event.target as Element | null;
  const token = getSheetToken();
  if (!target || !token?.sheet) return false;
  const el = target.closest<HTMLElement>('[data-aadd],[data-aopen],[data-aedit],[data-adel],[data-ause],[data-ashare]');
  if (!el) return false;
  const d = el.dataset;
  const list = abilitiesOf(token);
  if (d.aadd !== undefined) {
    const kind = d.aadd;
    sheetUi.editedAbilityIndex = list.length;
    sheetUi.openAbilityIndex = -1;
    sheetUi.sheetSectionsOpen.caps = true;
    changeToken(token.id, {}, (t) => {
      const sheet = t.sheet;
      if (!sheet) return;
      if (!Array.isArray(sheet.abil)) sheet.abil = [];
      abilitiesOf(t).push(newAbility(kind));
    });
    document.querySelector<HTMLInputElement>(`#sheetBody [data-p="sheet.abil.${sheetUi.editedAbilityIndex}.name"]`)?.select();
    return true;
  }
  if (d.ause !== undefined) {
    toggleAbilityUse(token, Number(d.ause), el.classList.contains('on'));
    return true;
  }
  if (d.ashare !== undefined) {
    const ability = list[Number(d.ashare)];
    if (ability) {
      postAbilityCard(token, ability, abilityKindLabel(ability));
      routines.aimActionVfx(token, ability);
    }
    return true;
  }
  if (d.aopen !== undefined) {
    const i = Number(d.aopen);
    sheetUi.openAbilityIndex = sheetUi.openAbilityIndex === i ? -1 : i;
  } else if (d.aedit !== undefined) {
    const i = Number(d.aedit);
    sheetUi.editedAbilityIndex = sheetUi.editedAbilityIndex === i ? -1 : i;
    sheetUi.openAbilityIndex = -1;
  } else if (d.adel !== undefined) {
    const at = Number(d.adel);
    sheetUi.editedAbilityIndex = -1;
    sheetUi.openAbilityIndex = -1;
    changeToken(token.id, {}, (t) => void abilitiesOf(t).splice(at, 1));
    return true;
  }
  routines.renderSheet();
  return true;
}
