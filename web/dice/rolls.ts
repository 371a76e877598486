// Rolls that end as a dice card: free formulas and tests (`rollAndPost`), attacks and save
// actions (`rollAttack`). They apply the armed advantage, add the tray's dice, judge roll-under
// tests, throw the dice and post the card once the throw has landed.
import type { Attack, CharacterSheet } from '../model/token';
import type { ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { applyAdvantage, consumeAdvantage } from './advantage';
import { currentSpeaker, postChatMessage, recipientsAtRoll, showSystemLine } from './chatFeed';
import { animateDiceRoll } from './diceThrow';
import { MAX_DICE_PER_TERM, rollFormula } from './formula';
import { actionSaveDc, attackBonus, damageDice, damageFormula, damageModifier, formulaSuffix } from '../common/sheetMath';
import { DND_STAT_NAMES } from '../common/dndRules';
import { speakerFor } from './speakers';
import { dicePoolCount, takeDicePool } from './tray';
import type { DiceRollResult, RollOptions, RollOutcome, RollPart, TargetResult } from './types';

const NOTE_JOIN = ' · ';
const CRITICAL_FAILURE_FROM = 96;
/**
 * Longest formula a roll takes, as the formula popup's field does: a few dozen dice terms at most,
 * so that one card stays a few tens of kilobytes in the stored chat.
 */
export const MAX_FORMULA_LENGTH = 100;

function joinNote(note: string, piece: string): string {
  return note ? note + NOTE_JOIN + piece : piece;
}

/** The armed advantage and the tray's dice applied to a formula, with the note that says so. */
function withAdvantageAndPool(formula: string, nopool: boolean): { formula: string; note: string } {
  let f = formula;
  let note = '';
  const rewritten = applyAdvantage(f);
  if (rewritten) {
    f = rewritten;
    note = consumeAdvantage();
  }
  if (!nopool && dicePoolCount() > 0) {
    const pool = takeDicePool();
    f = `${f}+${pool}`;
    note = joinNote(note, `+ ${pool}`);
  }
  return { formula: f, note };
}

/** A roll-under verdict: the extreme success and the critical failure exist only on a d100. */
export function judgeRollUnder(total: number, threshold: number, formula: string): { outcome: RollOutcome; label: string } {
  const hundred = /d100/i.test(formula);
  if (total <= threshold) {
    if (hundred && total <= Math.floor(threshold / 5)) return { outcome: 'crit', label: 'Réussite extrême' };
    return { outcome: 'ok', label: 'Réussite' };
  }
  if (hundred && total >= CRITICAL_FAILURE_FROM) return { outcome: 'fumble', label: 'Échec critique' };
  return { outcome: 'ko', label: 'Échec' };
}

function partOf(label: string, r: DiceRollResult): RollPart {
  return { label, total: r.total, dice: r.dice, nat: r.nat, detail: r.detail };
}

export function rollAndPost(formula: string, options: RollOptions = {}): void {
  const typed = formula.trim();
  if (typed.length > MAX_FORMULA_LENGTH) {
    showSystemLine(`Formule trop longue : ${MAX_FORMULA_LENGTH} caractères au plus.`);
    return;
  }
  const { formula: f, note: baseNote } = withAdvantageAndPool(typed, options.nopool === true);
  const r = rollFormula(f);
  if (!r) {
    showSystemLine(`Formule incomprise : <b>${escapeHtml(formula)}</b>. Essaie 2d6+3 ou 1d20+5.`);
    return;
  }
  const sp = 'sp' in options ? (options.sp ?? null) : currentSpeaker();
  let label = options.label || 'Total';
  let outcome: RollOutcome | null = null;
  let note = baseNote;
  if (options.under !== undefined && options.under !== null) {
    ({ outcome, label } = judgeRollUnder(r.total, options.under, f));
    note = joinNote(note, `seuil ${options.under}`);
  }
  // A card names what was thrown, not what was asked beyond the limit.
  if (r.capped) note = joinNote(note, `${MAX_DICE_PER_TERM} dés au plus par jet : ${typed} devient ${r.capped}`);
  const recipients = recipientsAtRoll();
  animateDiceRoll(r.dice, () => {
    void postChatMessage({
      type: 'roll',
      ...recipients,
      sp,
      title: options.title || (r.capped ?? typed).toUpperCase(),
      note,
      outcome,
      parts: [partOf(label, r)],
    });
    options.onDone?.(r.total);
  });
}

/** On a critical hit the damage dice text is doubled, constants written in it too; the modifier and bonus are not. */
export function criticalDamageFormula(attack: DeepReadonly<Attack>, sheet: DeepReadonly<CharacterSheet> | undefined): string {
  const dice = damageDice(attack);
  return `${dice}+${dice}${formulaSuffix(damageModifier(attack, sheet))}`;
}

function damagePart(attack: DeepReadonly<Attack>, d: DiceRollResult): RollPart {
  const type = String(attack.type ?? '');
  const label = type === 'soins' ? 'Soins' : type ? `Dégâts ${type}` : 'Dégâts';
  return { ...partOf(label, d), nat: null };
}

function rollOrZero(formula: string): DiceRollResult {
  return rollFormula(formula) ?? rollFormula('0')!;
}

function textField(value: unknown): string | undefined {
  return typeof value === 'string' && value ? value : undefined;
}

export function rollAttack(token: ReadonlyToken, attack: DeepReadonly<Attack>): void {
  const sheet = token.sheet?.kind === 'custom' ? undefined : (token.sheet as DeepReadonly<CharacterSheet> | undefined);
  const title = attack.name || 'Attaque';
  const desc = textField(attack.desc);
  if (attack.noatk) {
    const d = rollOrZero(damageFormula(attack, sheet));
    const save = textField(attack.save);
    const note = save
      ? `Sauvegarde de ${DND_STAT_NAMES[save as keyof typeof DND_STAT_NAMES] ?? save} · DD ${actionSaveDc(attack, sheet)}`
      : '';
    const tg: TargetResult[] = routines.getTargets().map((t) => ({ id: t.id, n: t.name, hit: null }));
    const recipients = recipientsAtRoll();
    animateDiceRoll(d.dice, () => {
      void postChatMessage({
        type: 'roll',
        ...recipients,
        sp: speakerFor(token.id),
        title,
        ...(desc ? { desc } : {}),
        note,
        ...(tg.length ? { tg } : {}),
        dmg: d.total,
        parts: [damagePart(attack, d)],
      });
    });
    return;
  }
  const { formula, note: baseNote } = withAdvantageAndPool(`1d20${formulaSuffix(attackBonus(attack, sheet))}`, false);
  const a = rollOrZero(formula);
  const critical = a.nat === 20;
  const d = rollOrZero(critical ? criticalDamageFormula(attack, sheet) : damageFormula(attack, sheet));
  const tg = routines.evaluateTargets(a.total, a.nat);
  const note = critical ? joinNote(baseNote, 'dégâts doublés') : baseNote;
  const recipients = recipientsAtRoll();
  animateDiceRoll([...a.dice, ...d.dice], () => {
    void postChatMessage({
      type: 'roll',
      ...recipients,
      sp: speakerFor(token.id),
      title,
      ...(desc ? { desc } : {}),
      ...(tg.length ? { tg } : {}),
      dmg: d.total,
      note,
      parts: [partOf('Attaque', a), damagePart(attack, d)],
    });
  });
}
