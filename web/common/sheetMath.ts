// D&D 5e numbers derived from a sheet: modifiers, proficiency, saves, skills, attacks and DCs.
import type { Attack, CharacterSheet, StatKey } from '../model/token';
import type { DeepReadonly } from '../model/readonly';
import { DND_SKILLS } from './dndRules';

/** The maths only read: a sheet of the table or one being built. */
type ReadonlySheet = DeepReadonly<CharacterSheet>;

/** A missing, empty, non-numeric or zero score counts as 10. */
export function statModifier(score: unknown): number {
  const n = Number(score);
  const value = score === '' || score === null || score === undefined || !Number.isFinite(n) || n === 0 ? 10 : n;
  return Math.floor((value - 10) / 2);
}

function sheetLevel(sheet: Pick<ReadonlySheet, 'level'> | null | undefined): number {
  const level = Number(sheet?.level);
  return Number.isFinite(level) ? Math.max(1, level) : 1;
}

/** No ceiling: a level above 20 keeps climbing. */
export function proficiencyBonus(sheet: Pick<ReadonlySheet, 'level'> | null | undefined): number {
  return 2 + Math.floor((sheetLevel(sheet) - 1) / 4);
}

/** A custom sheet reaches these as no sheet at all: every score then counts as 10. */
type DndSheet = ReadonlySheet | undefined;

function statScore(sheet: DndSheet, stat: StatKey | string | undefined): unknown {
  return stat ? (sheet?.stats as Record<string, unknown> | undefined)?.[stat] : undefined;
}

export function abilityCheckBonus(sheet: ReadonlySheet, stat: StatKey): number {
  return statModifier(statScore(sheet, stat));
}

export function saveBonus(sheet: ReadonlySheet, stat: StatKey): number {
  return abilityCheckBonus(sheet, stat) + (sheet.saves?.[stat] ? proficiencyBonus(sheet) : 0);
}

/** Pip 1 adds proficiency, pip 2 (expertise) doubles it. */
export function skillBonus(sheet: ReadonlySheet, skillKey: string): number {
  const row = DND_SKILLS.find((s) => s.key === skillKey);
  if (!row) return 0;
  const pip = Number(sheet.skills?.[skillKey]) || 0;
  return statModifier(statScore(sheet, row.stat)) + pip * proficiencyBonus(sheet);
}

export function attackBonus(attack: DeepReadonly<Attack>, sheet: DndSheet): number {
  return statModifier(statScore(sheet, attack.stat)) + proficiencyBonus(sheet) + (Number(attack.hit) || 0);
}

/** The dice of an attack's damage; an empty formula means 1d4. */
export function damageDice(attack: DeepReadonly<Attack>): string {
  return typeof attack.dmg === 'string' && attack.dmg.trim() ? attack.dmg.trim() : '1d4';
}

/** What is added to the damage dice: the stat's modifier unless `nomod`, plus the extra damage. */
export function damageModifier(attack: DeepReadonly<Attack>, sheet: DndSheet): number {
  const mod = attack.nomod ? 0 : statModifier(statScore(sheet, attack.stat));
  return mod + (Number(attack.dbonus) || 0);
}

export function damageFormula(attack: DeepReadonly<Attack>, sheet: DndSheet): string {
  return damageDice(attack) + formulaSuffix(damageModifier(attack, sheet));
}

/** The DC of a saving-throw action (`noatk`). */
export function actionSaveDc(attack: DeepReadonly<Attack>, sheet: DndSheet): number {
  return 8 + proficiencyBonus(sheet) + statModifier(statScore(sheet, attack.stat));
}

export function spellSaveDc(sheet: ReadonlySheet): number {
  return 8 + spellAttackBonus(sheet);
}

export function spellAttackBonus(sheet: ReadonlySheet): number {
  const stat = typeof sheet.spellStat === 'string' && sheet.spellStat ? sheet.spellStat : undefined;
  return proficiencyBonus(sheet) + statModifier(statScore(sheet, stat));
}

export function initiativeFormula(sheet: ReadonlySheet): string {
  return '1d20' + formulaSuffix(statModifier(statScore(sheet, 'dex')));
}

/** Shown bonuses use the true minus sign; 0 shows +0. */
export function formatSigned(n: number): string {
  return n >= 0 ? `+${n}` : `\u2212${Math.abs(n)}`;
}

/** Bonuses appended to formulas use the ASCII sign, the only one the dice grammar reads. */
export function formulaSuffix(n: number): string {
  if (n > 0) return `+${n}`;
  if (n < 0) return `-${Math.abs(n)}`;
  return '';
}

/** Hit points as cards read them: damage may take them below 0, but nobody has fewer than none. */
export function shownHitPoints(hp: unknown): number {
  return Math.max(0, Number(hp) || 0);
}
