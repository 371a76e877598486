// Rolls asked from a sheet or the quick view (`RollRequest`: kind and argument).
import type { CharacterSheet } from './types';
import { getSheetToken, tokenById, type ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { routines } from '../core/routines';
import { state } from '../core/state';
import { rollAndPost } from '../dice/rolls';
import { speakerFor } from '../dice/speakers';
import { activeCustomSystem } from '../common/customRules';
import { sheetRollSpec } from '../common/sheetRollSpec';

export function rollFromSheet(kind: string, arg: string, token: ReadonlyToken | undefined = getSheetToken()): void {
  if (!token) return;
  if (activeCustomSystem(state)) {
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
