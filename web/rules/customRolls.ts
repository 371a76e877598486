// Rolls asked from a custom sheet: a test is the template's die plus a bonus, or a roll under the
// value; an action rolls its own formulas, and no armour class is judged under custom rules.
import type { CustomSheet } from '../characters/types';
import type { DeepReadonly } from '../model/readonly';
import type { RollOptions, RollPart, TargetResult } from '../dice/types';
import { escapeHtml, tokenById, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { activeCustomSystem, customSkillValue, customStatBonus, expandSystemAbbreviations, type ReadonlyRulesSystem } from '../characters/customRules';
import { formulaSuffix } from '../characters/sheetMath';
import { actionEffectFormula, actionRollFormula } from '../characters/quickView';
import { rollAndPost } from '../dice/rolls';
import { rollFormula } from '../dice/formula';
import { applyAdvantage, consumeAdvantage } from '../dice/advantage';
import { animateDiceRoll } from '../dice/diceThrow';
import { postChatMessage, recipientsAtRoll, showSystemLine } from '../dice/chatFeed';
import { speakerFor } from '../dice/speakers';
import { findSystemStat } from './template';

const ADD_DIE = '1d20';
const UNDER_DIE = '1d100';

/** Formula and options of a test or an initiative; null when the request names nothing of the template. */
export function customTestSpec(system: ReadonlyRulesSystem, token: ReadonlyToken, kind: string, arg: string): { formula: string; options: RollOptions } | null {
  const sheet = token.sheet?.kind === 'custom' ? (token.sheet as DeepReadonly<CustomSheet>) : undefined;
  const under = system.mode === 'under';
  const sp = speakerFor(token.id);
  if (kind === 'init') {
    const id = token.id;
    return {
      formula: expandSystemAbbreviations(system.init || system.die || ADD_DIE, token, system),
      options: { sp, title: 'Initiative', label: 'Initiative', onDone: (total) => routines.submitInitiative(tokenById(id), total) },
    };
  }
  if (kind === 'cstat') {
    const stat = findSystemStat(system, arg);
    if (!stat) return null;
    const title = `Test de ${stat.label ?? ''}`;
    if (under) {
      const value = Number((sheet?.stats as Record<string, unknown> | undefined)?.[arg]) || 0;
      return { formula: system.die || UNDER_DIE, options: { sp, title, under: value } };
    }
    return { formula: (system.die || ADD_DIE) + formulaSuffix(customStatBonus(system, sheet, arg)), options: { sp, title, label: 'Test' } };
  }
  if (kind === 'cskill') {
    const skill = system.skills?.find((s) => s.key === arg);
    if (!skill) return null;
    const v = customSkillValue(system, sheet, arg);
    const title = skill.label ?? '';
    if (under) return { formula: system.die || UNDER_DIE, options: { sp, title, under: v } };
    return { formula: (system.die || ADD_DIE) + formulaSuffix(v), options: { sp, title, label: 'Compétence' } };
  }
  return null;
}

function rollAction(system: ReadonlyRulesSystem, token: ReadonlyToken, index: number): void {
  const sheet = token.sheet?.kind === 'custom' ? (token.sheet as DeepReadonly<CustomSheet>) : undefined;
  const action = Array.isArray(sheet?.attacks) ? (sheet.attacks[index] as unknown as Record<string, unknown> | undefined) : undefined;
  if (!action) return;
  let roll = actionRollFormula(action, token);
  const effect = actionEffectFormula(action, token);
  let note = '';
  const advantaged = roll ? applyAdvantage(roll) : null;
  if (advantaged) {
    roll = advantaged;
    note = consumeAdvantage();
  }
  const a = roll ? rollFormula(roll) : null;
  const d = effect ? rollFormula(effect) : null;
  const name = String(action.name || '');
  if ((roll && !a) || (effect && !d) || (!a && !d)) {
    const example = `${system.die || ADD_DIE}+${system.stats?.[0]?.abbr ?? ''}`;
    showSystemLine(`Formule incomprise dans l’action <b>${escapeHtml(name)}</b>. Exemple : ${escapeHtml(example)}`);
    return;
  }
  const parts: RollPart[] = [];
  if (a) parts.push({ label: 'Jet', total: a.total, dice: a.dice, nat: a.nat, detail: a.detail });
  if (d) {
    const type = String(action.type ?? '');
    const label = type === 'soins' ? 'Soins' : type ? `Dégâts ${type}` : 'Dégâts';
    parts.push({ label, total: d.total, dice: d.dice, nat: null, detail: d.detail });
  }
  const tg: TargetResult[] = routines.getTargets().map((t) => ({ id: t.id, n: t.name, hit: null }));
  const desc = typeof action.desc === 'string' && action.desc ? action.desc : '';
  const recipients = recipientsAtRoll();
  animateDiceRoll([...(a?.dice ?? []), ...(d?.dice ?? [])], () => {
    void postChatMessage({
      type: 'roll',
      ...recipients,
      sp: speakerFor(token.id),
      title: name || 'Action',
      note,
      parts,
      ...(desc ? { desc } : {}),
      ...(tg.length ? { tg } : {}),
      ...(d ? { dmg: d.total } : {}),
    });
  });
}

export function rollFromCustomSheet(token: ReadonlyToken, kind: string, arg: string): void {
  const system = activeCustomSystem();
  if (!system) return;
  if (kind === 'catk') {
    if (/^\d+$/.test(arg)) rollAction(system, token, Number(arg));
    return;
  }
  const spec = customTestSpec(system, token, kind, arg);
  if (spec) rollAndPost(spec.formula, spec.options);
}
