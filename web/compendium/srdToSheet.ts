// What the compendium does with a spell or an item: onto a sheet, onto the armour class, into the chat.
import type { Attack, CharacterSheet, SheetAbility, SheetItem, StatKey, Token } from '../model/token';
import type { DeepReadonly } from '../model/readonly';
import { getOwnTokens, getSelectedToken, getSheetToken, ownsToken, tokenById, type ReadonlyToken } from '../core/helpers';
import { session } from '../core/session';
import { ui } from '../core/state';
import { showToast } from '../core/toast';
import { changeToken } from '../characters/tokenChange';
import { activeCustomSystem } from '../characters/customRules';
import { DND_STAT_NAMES } from '../characters/rules';
import { statModifier } from '../characters/sheetMath';
import { postChatMessage } from '../dice/chatFeed';
import { chatChoices } from '../dice/feedState';
import { speakerFor } from '../dice/speakers';
import { findSrdRecord } from './srdData';
import { diceWithoutMod, isSpell, itemMetaLines, spellLevelLabel, spellMetaLines } from './srdCards';
import type { SrdItem, SrdSpell } from './srdTypes';

/** The token additions go to: the open sheet, the Fiche tab's, the selected one, then a player's own. */
export function compendiumTarget(): ReadonlyToken | null {
  const player = session.role === 'player';
  const candidates = [getSheetToken(), tokenById(ui.quickViewTokenId), getSelectedToken(), ...(player ? getOwnTokens() : [])];
  return candidates.find((t): t is ReadonlyToken => !!t && (!player || ownsToken(t))) ?? null;
}

/** The token's D&D sheet under D&D rules: writable from a token being changed, read-only from the table as shown. */
function dndSheetOf(token: Token): CharacterSheet | null;
function dndSheetOf(token: ReadonlyToken): DeepReadonly<CharacterSheet> | null;
function dndSheetOf(token: ReadonlyToken): DeepReadonly<CharacterSheet> | null {
  const sheet = token.sheet;
  return !activeCustomSystem() && sheet && sheet.kind !== 'custom' ? sheet : null;
}

function spellAbility(s: SrdSpell): SheetAbility {
  const parts = [...spellMetaLines(s), '', s.desc];
  if (s.hl) parts.push(`\nAux niveaux supérieurs. ${s.hl}`);
  return { name: s.n, kind: 'sort', lvl: s.lvl, uses: 0, used: 0, rech: '', desc: parts.join('\n').trim(), srd: s.id };
}

function spellAttack(s: SrdSpell, sheet: DeepReadonly<CharacterSheet>): Attack {
  const dice = s.dmg?.dice ?? '';
  const save = s.save ? `Sauvegarde de ${DND_STAT_NAMES[s.save as StatKey] ?? s.save}${s.half ? ' (moitié des dégâts en cas de réussite)' : ''}` : '';
  const attack: Attack = {
    name: s.n,
    stat: sheet.spellStat || 'int',
    hit: 0,
    dmg: diceWithoutMod(dice),
    dbonus: 0,
    type: s.dmg?.type ?? '',
    nomod: !dice.includes('MOD'),
  };
  if (!s.atk) attack.noatk = true;
  if (s.save) attack.save = s.save;
  attack.desc = [save, s.aoe ? `Zone : ${s.aoe}` : '', `Portée : ${s.rg}`].filter(Boolean).join(' · ');
  return attack;
}

/** Finesse lets DEX strike when it is the better modifier; a ranged weapon always uses DEX. */
export function weaponStat(it: SrdItem, sheet: DeepReadonly<CharacterSheet>): StatKey {
  if (it.sub?.includes('distance')) return 'dex';
  const finesse = (it.props ?? []).some((p) => p.toLowerCase().includes('finesse'));
  return finesse && statModifier(sheet.stats?.dex) > statModifier(sheet.stats?.for) ? 'dex' : 'for';
}

function itemAttack(it: SrdItem, sheet: DeepReadonly<CharacterSheet>): Attack {
  return {
    name: it.n,
    stat: weaponStat(it, sheet),
    hit: 0,
    dmg: it.dmg ?? '',
    dbonus: 0,
    type: it.dt ?? '',
    desc: [(it.props ?? []).join(', '), it.rg ? `Portée ${it.rg}` : ''].filter(Boolean).join(' · '),
  };
}

function addItem(it: SrdItem, token: Token): void {
  const sheet = token.sheet as CharacterSheet;
  sheet.items = Array.isArray(sheet.items) ? sheet.items : [];
  const same = sheet.items.find((i) => i.name === it.n);
  if (same) same.qty = (Number.isFinite(Number(same.qty)) ? Number(same.qty) : 1) + 1;
  else {
    const desc = [itemMetaLines(it).join(' · '), it.props?.length ? `Propriétés : ${it.props.join(', ')}` : '', it.desc ?? ''];
    const item: SheetItem = { name: it.n, qty: 1, desc: desc.filter(Boolean).join('\n') };
    sheet.items.push(item);
  }
}

export function addSrdToSheet(id: string): void {
  const record = findSrdRecord(id);
  if (!record) return;
  const target = compendiumTarget();
  if (!target) {
    showToast('Ouvre d’abord la fiche du personnage');
    return;
  }
  changeToken(target.id, {}, (token) => {
    token.sheet ??= {} as CharacterSheet;
    const sheet = token.sheet as CharacterSheet;
    const dnd = dndSheetOf(token);
    if (isSpell(record)) {
      sheet.abil = Array.isArray(sheet.abil) ? sheet.abil : [];
      sheet.abil.push(spellAbility(record));
      if (dnd && record.dmg) (dnd.attacks ??= []).push(spellAttack(record, dnd));
    } else {
      addItem(record, token);
      // Each addition gives the weapon one more attack line, also when only the quantity rose.
      if (dnd && record.dmg) (dnd.attacks ??= []).push(itemAttack(record, dnd));
    }
  });
  showToast(`${record.n} ajouté à ${target.name}`);
}

/** Tokens wearing a shield equipped here: a second shield adds nothing, new armour takes it off. */
const shieldWorn = new Set<number>();

/** The armour class an armour gives, or the current one plus a shield's bonus. */
export function armourClass(it: SrdItem, sheet: DeepReadonly<CharacterSheet>, shieldAlreadyWorn: boolean): number {
  const current = Number(sheet.ac) || 0;
  if (it.acdex === undefined && it.sub === 'Armure bouclier') return shieldAlreadyWorn ? current : current + (it.ac ?? 0);
  const dex = it.acdex === undefined ? 0 : Math.min(it.acdex, statModifier(sheet.stats?.dex));
  return (it.ac ?? 0) + dex;
}

export function equipSrdArmour(id: string): void {
  const record = findSrdRecord(id);
  const target = compendiumTarget();
  if (!record || isSpell(record) || record.ac === undefined || !target) return;
  const sheet = dndSheetOf(target);
  if (!sheet) return;
  const shield = record.sub === 'Armure bouclier';
  const ac = armourClass(record, sheet, shieldWorn.has(target.id));
  if (shield) shieldWorn.add(target.id);
  else shieldWorn.delete(target.id);
  changeToken(target.id, {}, (token) => {
    const changed = dndSheetOf(token);
    if (changed) changed.ac = ac;
  });
  showToast(`${target.name} : CA ${ac}`);
}

export function showSrdInChat(id: string): void {
  const record = findSrdRecord(id);
  if (!record) return;
  const target = compendiumTarget();
  const sp = target ? speakerFor(target.id) : speakerFor(chatChoices.chatSpeaker);
  const sub = isSpell(record) ? `${spellLevelLabel(record)} · ${record.sch}` : (record.sub ?? record.cat);
  const desc = isSpell(record)
    ? [...spellMetaLines(record), '', record.desc].join('\n')
    : [itemMetaLines(record).join(' · '), record.desc ?? ''].filter(Boolean).join('\n');
  void postChatMessage({ type: 'abil', sp, title: record.n, sub, desc });
}
