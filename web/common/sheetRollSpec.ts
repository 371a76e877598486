// The roll a D&D sheet asks for by kind and argument (`RollRequest`): its formula and its texts.
import type { CharacterSheet, StatKey } from '../model/token';
import type { DeepReadonly } from '../model/readonly';
import { DND_SKILLS, DND_STAT_NAMES } from './dndRules';
import { formulaSuffix, proficiencyBonus, saveBonus, skillBonus, spellAttackBonus, statModifier } from './sheetMath';

/** Formula, card title and part label of a D&D roll request; null when it names nothing. */
export function sheetRollSpec(kind: string, arg: string, sheet: DeepReadonly<CharacterSheet>): { formula: string; title: string; label: string } | null {
  const stat = (DND_STAT_NAMES as Record<string, string>)[arg] ? (arg as StatKey) : null;
  switch (kind) {
    case 'init':
      return { formula: '1d20' + formulaSuffix(statModifier(sheet.stats?.dex)), title: 'Initiative', label: 'Initiative' };
    case 'spell': {
      const bonus = sheet.spellStat ? spellAttackBonus(sheet) : proficiencyBonus(sheet) + statModifier(sheet.stats?.int);
      return { formula: '1d20' + formulaSuffix(bonus), title: 'Attaque de sort', label: 'Attaque' };
    }
    case 'check':
      return stat ? { formula: '1d20' + formulaSuffix(statModifier(sheet.stats?.[stat])), title: `Test de ${DND_STAT_NAMES[stat]}`, label: 'Test' } : null;
    case 'save':
      return stat ? { formula: '1d20' + formulaSuffix(saveBonus(sheet, stat)), title: `Sauvegarde de ${DND_STAT_NAMES[stat]}`, label: 'Sauvegarde' } : null;
    case 'skill': {
      const skill = DND_SKILLS.find((s) => s.key === arg);
      return skill ? { formula: '1d20' + formulaSuffix(skillBonus(sheet, skill.key)), title: skill.label, label: 'Compétence' } : null;
    }
  }
  return null;
}
