// Rolls asked from a sheet or the quick view (`RollRequest`: kind and argument).
import type { CharacterSheet, StatKey } from './types';
import { getSheetToken, tokenById, type ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { routines } from '../core/routines';
import { rollAndPost } from '../dice/rolls';
import { speakerFor } from '../dice/speakers';
import { DND_SKILLS, DND_STAT_NAMES } from './rules';
import { formulaSuffix, proficiencyBonus, saveBonus, skillBonus, spellAttackBonus, statModifier } from './sheetMath';
import { activeCustomSystem } from './customRules';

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

export function rollFromSheet(kind: string, arg: string, token: ReadonlyToken | undefined = getSheetToken()): void {
  if (!token) return;
  if (activeCustomSystem()) {
    routines.rollFromCustomSheet(token, kind, arg);
    return;
  }
  const sheet = token.sheet as DeepReadonly<CharacterSheet> | undefined;
  if (!sheet || sheet.kind === 'custom') return;
  if (kind === 'atk') {
    const attack = Array.isArray(sheet.attacks) ? sheet.attacks[Number(arg)] : undefined;
    if (attack && /^\d+$/.test(arg)) routines.rollAttack(token, attack);
    return;
  }
  const spec = sheetRollSpec(kind, arg, sheet);
  if (!spec) return;
  const id = token.id;
  rollAndPost(spec.formula, {
    sp: speakerFor(id),
    title: spec.title,
    label: spec.label,
    onDone: kind === 'init' ? (total) => routines.submitInitiative(tokenById(id), total) : undefined,
  });
}
