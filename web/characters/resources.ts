// Spell slots, hit dice and the two rests that give them back.
import type { CharacterSheet, Token } from './types';
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { showToast } from '../core/toast';
import type { DeepReadonly } from '../model/readonly';
import { rollFormula } from '../dice/formula';
import { animateDiceRoll } from '../dice/diceThrow';
import { postChatMessage, recipientsAtRoll } from '../dice/chatFeed';
import { speakerFor } from '../dice/speakers';
import { changeHitPoints } from '../board/hitPoints';
import { formulaSuffix, statModifier } from './sheetMath';
import { activeCustomSystem } from './customRules';
import { rechargeAbilities } from './abilities';
import { changeToken } from './tokenChange';

type ReadonlySheet = DeepReadonly<CharacterSheet>;

export const SLOT_LEVELS = [1, 2, 3, 4, 5, 6, 7, 8, 9];

const plural = (n: number) => (n > 1 ? 's' : '');

/** The token's D&D sheet: writable from a token being changed, read-only from the table as shown. */
function dndSheet(token: Token): CharacterSheet | undefined;
function dndSheet(token: ReadonlyToken): ReadonlySheet | undefined;
function dndSheet(token: ReadonlyToken): ReadonlySheet | undefined {
  const sheet = token.sheet;
  return sheet && sheet.kind !== 'custom' ? sheet : undefined;
}

function whole(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

export function slotOf(sheet: ReadonlySheet, level: number): { max: number; used: number } {
  const slot = sheet.slots?.[String(level)];
  return { max: whole(slot?.max), used: whole(slot?.used) };
}

export function slotsLeft(sheet: ReadonlySheet, level: number): number {
  const { max, used } = slotOf(sheet, level);
  return Math.max(0, max - used);
}

function slotPips(level: number, max: number, left: number): string {
  let pips = '';
  for (let i = 0; i < max; i++) {
    const on = i < left;
    pips +=
      `<button type="button" class="slot${on ? ' on' : ''}" data-slot="${level}"` +
      ` title="${on ? 'Dépenser' : 'Récupérer'} un emplacement de niveau ${level}"` +
      ` aria-label="Emplacement de niveau ${level}, ${on ? 'disponible' : 'dépensé'}"></button>`;
  }
  return pips;
}

export function spellSlotsHtml(sheet: ReadonlySheet): string {
  return SLOT_LEVELS.map((level) => {
    const { max } = slotOf(sheet, level);
    const shown = Math.max(0, Math.min(9, max));
    return (
      `<div class="slotrow${max > 0 ? '' : ' off'}"><span class="sl">Niv. ${level}</span>` +
      `<input type="number" min="0" max="9" data-p="sheet.slots.${level}.max" value="${max}" aria-label="Emplacements de niveau ${level}">` +
      `<span class="pips">${slotPips(level, shown, Math.min(shown, slotsLeft(sheet, level)))}</span></div>`
    );
  }).join('');
}

/** The quick view's rows: only the levels that have slots. */
export function quickSlotsHtml(sheet: ReadonlySheet): string {
  return SLOT_LEVELS.filter((level) => slotOf(sheet, level).max > 0)
    .map((level) => {
      const max = Math.min(9, slotOf(sheet, level).max);
      return `<div class="slotrow"><span class="sl">Niv. ${level}</span><span class="pips">${slotPips(level, max, Math.min(max, slotsLeft(sheet, level)))}</span></div>`;
    })
    .join('');
}

export function toggleSpellSlot(token: ReadonlyToken, level: number, spend: boolean): void {
  const sheet = dndSheet(token);
  if (!sheet || !SLOT_LEVELS.includes(level)) return;
  changeToken(token.id, {}, (t) => {
    const changed = dndSheet(t);
    if (!changed) return;
    const slots = changed.slots && typeof changed.slots === 'object' ? changed.slots : (changed.slots = {});
    const slot = (slots[String(level)] ??= { max: 0, used: 0 });
    slot.used = Math.max(0, Math.min(whole(slot.max), whole(slot.used) + (spend ? 1 : -1)));
  });
  if (spend) {
    const { max, used } = slotOf(sheet, level);
    const left = Math.max(0, max - used);
    routines.showSystemLine(
      `<strong>${escapeHtml(token.name)}</strong> utilise un emplacement de sort de niveau ${level} (${left} restant${plural(left)}).`,
    );
  }
}

/** The class text picks the die; a match anywhere counts ("Magicienne" is a d6). */
export function hitDieFaces(sheet: Pick<CharacterSheet, 'cls'> | null | undefined): number {
  const cls = String(sheet?.cls ?? '').toLowerCase();
  if (/barbare/.test(cls)) return 12;
  if (/guerrier|paladin|r[oô]deur/.test(cls)) return 10;
  if (/ensorcel|magicien/.test(cls)) return 6;
  return 8;
}

export function hitDiceTotal(sheet: ReadonlySheet): number {
  return Math.max(1, whole(sheet.level));
}

export function restButtonsHtml(token: ReadonlyToken): string {
  const sheet = dndSheet(token);
  if (activeCustomSystem() || !sheet) {
    return `<div class="rests"><button type="button" id="restLong" title="Toutes les jauges et les points de vie reviennent au maximum">Repos long</button></div>`;
  }
  return (
    `<div class="rests"><button type="button" id="restShort" title="Dépense un dé de vie pour regagner des PV">Repos court</button>` +
    `<button type="button" id="restLong" title="PV, emplacements de sorts et dés de vie restaurés">Repos long</button>` +
    `<span class="hd" data-d="hd">${hitDiceText(sheet)}</span></div>`
  );
}

/** "Dés de vie : 2/3 (d10)"; the sheet refreshes it as the level and the class are typed. */
export function hitDiceText(sheet: ReadonlySheet): string {
  const total = hitDiceTotal(sheet);
  // A level lowered below the dice already spent leaves none, never a negative count.
  const left = Math.max(0, total - whole(sheet.hdUsed));
  return `Dés de vie : ${left}/${total} (d${hitDieFaces(sheet)})`;
}

export function shortRest(token: ReadonlyToken): void {
  const sheet = dndSheet(token);
  if (!sheet || activeCustomSystem()) return;
  if (whole(sheet.hdUsed) >= hitDiceTotal(sheet)) {
    showToast('Plus de dé de vie : un repos long en rendra');
    return;
  }
  if (whole(token.hp) >= whole(token.max)) {
    showToast(`${token.name} a déjà tous ses PV`);
    return;
  }
  const roll = rollFormula(`1d${hitDieFaces(sheet)}${formulaSuffix(statModifier(sheet.stats?.con))}`);
  if (!roll) return;
  const gained = Math.max(0, roll.total);
  const id = token.id;
  changeToken(id, {}, (t) => {
    const changed = dndSheet(t);
    if (changed) changed.hdUsed = whole(changed.hdUsed) + 1;
    rechargeAbilities(t, 'court');
  });
  const recipients = recipientsAtRoll();
  animateDiceRoll(roll.dice, () => {
    // The token may have left the table, or the table changed, while the dice rolled.
    if (!changeToken(id, { fog: true }, (t) => void changeHitPoints(t, gained))) return;
    void postChatMessage({
      type: 'roll',
      ...recipients,
      sp: speakerFor(id),
      title: 'Repos court',
      note: '1 dé de vie dépensé',
      parts: [{ label: 'PV regagnés', total: gained, dice: roll.dice, nat: null, detail: roll.detail }],
    });
  });
}

export function longRest(token: ReadonlyToken): void {
  const system = activeCustomSystem();
  changeToken(token.id, { fog: true }, (t) => {
    const sheet = t.sheet;
    if (!system) {
      const dnd = dndSheet(t);
      if (dnd) {
        for (const slot of Object.values(dnd.slots ?? {})) if (slot && typeof slot === 'object') slot.used = 0;
        dnd.hdUsed = Math.max(0, whole(dnd.hdUsed) - Math.max(1, Math.floor(hitDiceTotal(dnd) / 2)));
      }
    } else if (sheet && sheet.kind === 'custom') {
      const res = (sheet.res ?? {}) as Record<string, { v?: unknown; max?: unknown } | undefined>;
      for (const gauge of (system.res ?? []).slice(1)) {
        const entry = res[gauge.key];
        if (entry && typeof entry === 'object') entry.v = entry.max;
      }
    }
    rechargeAbilities(t, 'long');
    // A rest heals up to the maximum; hit points above it (a raised maximum, a spell) stay.
    t.hp = Math.max(whole(t.hp), whole(t.max));
  });
  const restored = system ? 'points de vie et jauges restaurés' : 'PV, emplacements de sorts et dés de vie restaurés';
  routines.postSystemLine(`<strong>${escapeHtml(token.name)}</strong> prend un repos long : ${restored}.`);
}
