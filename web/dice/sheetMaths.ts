// The D&D 5e numbers an attack roll needs from a character sheet: modifiers, proficiency, the
// attack bonus and the damage formula, and the way a bonus is appended to a formula.
import type { Attack, CharacterSheet, StatKey } from '../characters/types';

export const DND_STAT_NAMES: Record<StatKey, string> = {
  for: 'Force',
  dex: 'Dextérité',
  con: 'Constitution',
  int: 'Intelligence',
  sag: 'Sagesse',
  cha: 'Charisme',
};

/** A missing, empty, non-numeric or zero score counts as 10. */
export function statModifier(score: unknown): number {
  const n = Number(score);
  const value = score === '' || score === null || !Number.isFinite(n) || n === 0 ? 10 : n;
  return Math.floor((value - 10) / 2);
}

export function proficiencyBonus(sheet: Pick<CharacterSheet, 'level'> | undefined): number {
  const level = Number(sheet?.level);
  return 2 + Math.floor((Math.max(1, Number.isFinite(level) ? level : 1) - 1) / 4);
}

function attackStatModifier(attack: Attack, sheet: CharacterSheet | undefined): number {
  return statModifier(sheet?.stats?.[attack.stat]);
}

export function attackBonus(attack: Attack, sheet: CharacterSheet | undefined): number {
  const proficiency = attack.prof === false ? 0 : proficiencyBonus(sheet);
  return attackStatModifier(attack, sheet) + proficiency + (Number(attack.hit) || 0);
}

/** Only the ASCII hyphen-minus is a sign that the formula grammar reads. */
export function formulaSuffix(n: number): string {
  if (n > 0) return `+${n}`;
  if (n < 0) return `-${Math.abs(n)}`;
  return '';
}

export function damageDice(attack: Attack): string {
  return attack.dmg || '1d4';
}

export function damageModifier(attack: Attack, sheet: CharacterSheet | undefined): number {
  return (attack.nomod ? 0 : attackStatModifier(attack, sheet)) + (Number(attack.dbonus) || 0);
}

export function damageFormula(attack: Attack, sheet: CharacterSheet | undefined): string {
  return damageDice(attack) + formulaSuffix(damageModifier(attack, sheet));
}

export function saveDifficulty(attack: Attack, sheet: CharacterSheet | undefined): number {
  return 8 + proficiencyBonus(sheet) + attackStatModifier(attack, sheet);
}
