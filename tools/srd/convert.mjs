#!/usr/bin/env node
// Turns the SRD dataset into the compact French files the table loads: the spells and items fetched
// by the compendium on first use, and the creatures bundled with the bestiary. The output is sorted
// and carries no date, so running it twice gives the same bytes; the files are committed and the
// build never needs the dataset. `--check` compares instead of writing.
import { existsSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CREATURE_NAMES } from './fr-creatures.mjs';
import { BARDING_ARMOUR, EQUIPMENT_NAMES } from './fr-equipment.mjs';
import * as T from './fr-terms.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const checkOnly = args.includes('--check');
const dataArg = args.find((a) => !a.startsWith('--'));
// A clone sits next to `shared`; a worktree one level deeper.
const DATA_CANDIDATES = ['../shared/data/5e-database', '../../shared/data/5e-database'].map((p) => join(ROOT, p));
export const DATA = resolve(dataArg ?? process.env.SRD_DATA ?? DATA_CANDIDATES.find((p) => existsSync(p)) ?? DATA_CANDIDATES[0]);

export const OUTPUTS = {
  spells: join(ROOT, 'web/public/srd/sorts.json'),
  items: join(ROOT, 'web/public/srd/objets.json'),
  creatures: join(ROOT, 'web/compendium/srd-beasts.json'),
};

const read = (lang, name) => JSON.parse(readFileSync(join(DATA, lang, `5e-SRD-${name}.json`), 'utf8'));

/** A length in feet as metres, one decimal at most, with a decimal comma. */
export function metres(feet) {
  return String(Math.round(feet * 0.3 * 10) / 10).replace('.', ',');
}

function kilograms(pounds) {
  return String(Math.round(pounds * 0.5 * 100) / 100).replace('.', ',');
}

function required(table, key, what) {
  const value = table[key];
  if (value === undefined) throw new Error(`${what} sans traduction : ${key}`);
  return value;
}

function capitalised(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function feetText(text) {
  return String(text).replace(/(\d+) ft\./g, (_, n) => `${metres(Number(n))} m`);
}

// ---------------------------------------------------------------- spells

function spellDamage(fr) {
  if (fr.heal_at_slot_level) {
    const slot = fr.heal_at_slot_level;
    return { dice: slot[Object.keys(slot)[0]], type: 'soins', slot };
  }
  if (!fr.damage) return undefined;
  const type = fr.damage.damage_type ? required(T.DAMAGE_TYPES, fr.damage.damage_type.index, 'Dégât') : undefined;
  const table = fr.damage.damage_at_slot_level ?? fr.damage.damage_at_character_level;
  if (!table) return undefined;
  const key = fr.damage.damage_at_slot_level ? 'slot' : 'cl';
  const dmg = { dice: table[Object.keys(table)[0]] };
  if (type) dmg.type = type;
  dmg[key] = table;
  return dmg;
}

function convertSpell(en, fr) {
  const s = { id: `sp-${en.index}`, n: fr.name, en: en.name, lvl: en.level };
  s.sch = T.SCHOOLS_FIXED[fr.school.name] ?? fr.school.name;
  s.ct = T.CASTING_TIMES_FIXED[fr.casting_time] ?? fr.casting_time;
  s.rg = fr.range;
  s.cmp = en.components.join(' ');
  if (fr.material) s.mat = fr.material.trim().replace(/\.$/, '');
  s.dur = capitalised(fr.duration);
  if (en.concentration) s.conc = true;
  if (en.ritual) s.rit = true;
  s.cls = [...new Set(fr.classes.map((c) => T.CLASSES_FIXED[c.name] ?? c.name))];
  if (en.dc) {
    s.save = required(T.ABILITY_KEYS, en.dc.dc_type.index, 'Caractéristique');
    if (en.dc.dc_success === 'half') s.half = true;
  }
  if (fr.attack_type) s.atk = required(T.SPELL_ATTACKS, fr.attack_type, 'Attaque de sort');
  if (en.area_of_effect) {
    s.aoe = `${required(T.AREA_SHAPES, en.area_of_effect.type, 'Zone')} de ${metres(en.area_of_effect.size)} m`;
  }
  const dmg = spellDamage(fr);
  if (dmg) s.dmg = dmg;
  if (fr.higher_level?.length) s.hl = fr.higher_level.join('\n\n');
  s.desc = fr.desc.join('\n\n');
  return s;
}

export function convertSpells() {
  const fr = new Map(read('fr-FR', 'Spells').map((s) => [s.index, s]));
  return read('en', 'Spells')
    .map((en) => convertSpell(en, required(Object.fromEntries(fr), en.index, 'Sort')))
    .sort((a, b) => a.lvl - b.lvl || a.n.localeCompare(b.n, 'fr') || a.id.localeCompare(b.id));
}

// ---------------------------------------------------------------- items

function rangeText(range) {
  return range.long ? `${metres(range.normal)}/${metres(range.long)} m` : `${metres(range.normal)} m`;
}

function itemSub(e) {
  if (e.weapon_category) return `${T.WEAPON_CLASSES[e.weapon_category]} · ${T.WEAPON_RANGES[e.weapon_range]}`;
  if (e.armor_category) return T.ARMOUR_CLASSES[e.armor_category];
  const group = e.gear_category?.name ?? e.tool_category ?? e.vehicle_category;
  return group ? required(T.GEAR_CLASSES, group, 'Catégorie') : undefined;
}

function equipmentName(e) {
  const armour = BARDING_ARMOUR[e.index];
  if (armour) return `Barde : ${required(EQUIPMENT_NAMES, armour, 'Objet').toLowerCase()}`;
  return required(EQUIPMENT_NAMES, e.index, 'Objet');
}

function convertEquipment(e) {
  const it = { id: `it-${e.index}`, n: equipmentName(e), en: e.name };
  it.cat = required(T.ITEM_CATEGORIES, e.equipment_category.name, 'Catégorie');
  const sub = itemSub(e);
  if (sub) it.sub = sub;
  if (e.cost) it.cost = `${e.cost.quantity} ${required(T.COIN_UNITS, e.cost.unit, 'Monnaie')}`;
  if (e.weight) it.kg = kilograms(e.weight);
  if (e.damage) {
    it.dmg = e.damage.damage_dice;
    if (e.two_handed_damage) it.dmg2 = e.two_handed_damage.damage_dice;
    it.dt = required(T.DAMAGE_TYPES, e.damage.damage_type.index, 'Dégât');
  }
  if (e.properties?.length) it.props = e.properties.map((p) => required(T.WEAPON_PROPERTIES, p.index, 'Propriété'));
  if (e.weapon_range === 'Ranged' && e.range) it.rg = rangeText(e.range);
  else if (e.throw_range) it.rg = rangeText(e.throw_range);
  if (e.armor_class) {
    it.ac = e.armor_class.base;
    if (e.armor_class.dex_bonus) it.acdex = e.armor_class.max_bonus ?? 99;
    if (e.stealth_disadvantage) it.stealth = 1;
    if (e.str_minimum) it.strmin = e.str_minimum;
  }
  if (e.contents?.length) {
    it.desc = `Contenu : ${e.contents.map((c) => `${required(EQUIPMENT_NAMES, c.item.index, 'Objet')} ×${c.quantity}`).join(', ')}.`;
  }
  return it;
}

function convertMagicItem(m) {
  return { id: `mi-${m.index}`, n: m.name, en: m.name, cat: 'Objet magique', sub: m.rarity.name, desc: m.desc.join('\n\n'), vo: 1 };
}

export function convertItems() {
  const gear = read('en', 'Equipment').map(convertEquipment);
  // A parent of variants ("Armor, +1, +2, or +3") only repeats its variants' texts.
  const magic = read('en', 'Magic-Items').filter((m) => !m.variants?.length).map(convertMagicItem);
  const order = Object.values(T.ITEM_CATEGORIES).concat('Objet magique');
  return [...gear, ...magic].sort(
    (a, b) => order.indexOf(a.cat) - order.indexOf(b.cat) || a.n.localeCompare(b.n, 'fr') || a.id.localeCompare(b.id),
  );
}

// ---------------------------------------------------------------- creatures

export function ratingText(cr) {
  return { 0.125: '1/8', 0.25: '1/4', 0.5: '1/2' }[cr] ?? String(cr);
}

/** The lowest character level with the rating's proficiency bonus. */
export function levelForRating(cr) {
  if (cr <= 4) return 1;
  if (cr >= 29) return 29;
  return 1 + 4 * Math.floor((cr - 1) / 4);
}

const mod = (score) => Math.floor((score - 10) / 2);
const STAT_FIELDS = { for: 'strength', dex: 'dexterity', con: 'constitution', int: 'intelligence', sag: 'wisdom', cha: 'charisma' };

function firstDamage(d) {
  return d.from ? d.from.options[0] : d;
}

function splitDice(dice) {
  const m = /^(.*?)\s*([+-]\s*\d+)?$/.exec(String(dice).replace(/\s+/g, ''));
  return { dice: m[1], bonus: m[2] ? Number(m[2].replace(/\s/g, '')) : 0 };
}

/** The ability whose modifier and the rating's proficiency give the printed to-hit bonus. */
function attackStat(action, stats, prof) {
  const ranged = /^Ranged/.test(action.desc ?? '');
  const order = ranged ? ['dex', 'for'] : ['for', 'dex'];
  const exact = order.find((k) => mod(stats[k]) + prof === action.attack_bonus);
  if (exact) return exact;
  return order.reduce((best, k) => (mod(stats[k]) > mod(stats[best]) ? k : best));
}

/** The English text after the hit's damage, as the attack's rider. */
function riderText(desc) {
  const m = /Hit: [^.]*?damage(?:[^.]*?)\.\s*(.*)$/s.exec(desc ?? '');
  return m && m[1].trim() ? feetText(m[1].trim()) : '';
}

function convertAttack(action, stats, prof) {
  const damages = (action.damage ?? []).map(firstDamage).filter((d) => d?.damage_dice);
  const main = damages[0] ? splitDice(damages[0].damage_dice) : { dice: '', bonus: 0 };
  const isAttack = action.attack_bonus !== undefined;
  const stat = isAttack ? attackStat(action, stats, prof) : 'con';
  const a = { name: T.ATTACK_NAMES[action.name] ?? action.name, stat, hit: 0, dmg: main.dice, dbonus: 0, type: '' };
  if (isAttack) a.hit = action.attack_bonus - mod(stats[stat]) - prof;
  if (!isAttack || main.bonus === 0) a.nomod = true;
  else a.dbonus = main.bonus - mod(stats[stat]);
  const types = damages.map((d) => T.DAMAGE_TYPES[d.damage_type?.index] ?? '');
  const extra = damages.slice(1).map((d, i) => `+${splitDice(d.damage_dice).dice} ${types[i + 1]}`.trim());
  a.type = types[0] + (extra.length ? ` (${extra.join(', ')})` : '');
  if (!isAttack) a.noatk = true;
  if (action.dc && !isAttack) a.save = T.ABILITY_KEYS[action.dc.dc_type.index];
  const rider = isAttack ? riderText(action.desc) : feetText(action.desc ?? '');
  if (rider) a.desc = rider;
  return a;
}

function speedLines(speed) {
  const others = Object.entries(speed)
    .filter(([k]) => k !== 'walk' && T.SPEED_MODES[k])
    .map(([k, v]) => `${T.SPEED_MODES[k]} ${metres(parseInt(v, 10))} m`);
  if (speed.hover) others.push('vol stationnaire');
  return others.length ? [`Déplacements : ${others.join(', ')}`] : [];
}

function featLines(m) {
  const lines = speedLines(m.speed);
  const immune = [...m.damage_immunities, ...m.condition_immunities.map((c) => required(T.CONDITIONS, c.index, 'État'))];
  if (immune.length) lines.push(`Immunités : ${immune.join(', ')}`);
  for (const s of m.special_abilities ?? []) lines.push(`${s.name} : ${feetText(s.desc).replace(/\n+/g, ' ')}`);
  for (const a of m.actions ?? []) {
    if (a.name === 'Multiattack') lines.push(`Attaques multiples (action) : ${feetText(a.desc)}`);
    else if (a.attack_bonus === undefined && !a.damage?.length) lines.push(`${a.name} (action) : ${feetText(a.desc).replace(/\n+/g, ' ')}`);
  }
  for (const a of m.legendary_actions ?? []) lines.push(`Actions légendaires — ${a.name} : ${feetText(a.desc)}`);
  return lines.join('\n');
}

function convertCreature(m) {
  const type = required(T.CREATURE_TYPES, m.type, 'Type');
  const fp = ratingText(m.challenge_rating);
  const stats = Object.fromEntries(Object.entries(STAT_FIELDS).map(([k, f]) => [k, m[f]]));
  const level = levelForRating(m.challenge_rating);
  const prof = 2 + Math.floor((level - 1) / 4);
  const saves = {};
  const skills = {};
  for (const p of m.proficiencies) {
    const key = p.proficiency.index;
    if (key.startsWith('saving-throw-')) saves[T.ABILITY_KEYS[key.slice(13)]] = true;
    else if (key.startsWith('skill-')) {
      const skill = required(T.SKILL_KEYS, key.slice(6), 'Compétence');
      const stat = { athletisme: 'for', acrobaties: 'dex', discretion: 'dex', escamotage: 'dex', arcanes: 'int', histoire: 'int',
        investigation: 'int', nature: 'int', religion: 'int', dressage: 'sag', intuition: 'sag', medecine: 'sag',
        perception: 'sag', survie: 'sag', intimidation: 'cha', persuasion: 'cha', representation: 'cha', tromperie: 'cha' }[skill];
      skills[skill] = Math.max(1, Math.min(2, Math.round((p.value - mod(stats[stat])) / prof)));
    }
  }
  const attacks = (m.actions ?? [])
    .filter((a) => a.attack_bonus !== undefined || a.damage?.length)
    .map((a) => convertAttack(a, stats, prof));
  const darkvision = m.senses?.darkvision ? Math.round(parseInt(m.senses.darkvision, 10) * 0.3) : 0;
  return {
    id: `srd-${m.index}`,
    name: required(CREATURE_NAMES, m.index, 'Créature'),
    en: m.name,
    fp,
    type,
    ac: m.armor_class[0].value,
    hp: m.hit_points_roll.replace(/\s+/g, ''),
    hpAvg: m.hit_points,
    size: required(T.SIZE_CELLS, m.size, 'Taille'),
    vision: darkvision,
    color: T.TYPE_COLOURS[type],
    srd: true,
    sheet: {
      cls: type, level, race: `FP ${fp}`, bg: '', ac: m.armor_class[0].value,
      speed: Number(metres(parseInt(m.speed.walk ?? '0', 10) || 0).replace(',', '.')),
      stats, saves, skills, attacks,
      coins: { pp: 0, po: 0, pe: 0, pa: 0, pc: 0 },
      feats: featLines(m), inv: '', notes: '',
    },
  };
}

export function convertCreatures() {
  return read('en', 'Monsters').map(convertCreature).sort((a, b) => a.id.localeCompare(b.id));
}

// ---------------------------------------------------------------- files

function serialised(records) {
  // One record a line: small enough to load, readable enough to review.
  return `[\n${records.map((r) => JSON.stringify(r)).join(',\n')}\n]\n`;
}

function main() {
  const files = [
    [OUTPUTS.spells, convertSpells()],
    [OUTPUTS.items, convertItems()],
    [OUTPUTS.creatures, convertCreatures()],
  ];
  let stale = 0;
  for (const [path, records] of files) {
    const text = serialised(records);
    if (checkOnly) {
      let current = '';
      try {
        current = readFileSync(path, 'utf8');
      } catch {
        /* missing counts as different */
      }
      if (current !== text) {
        console.error(`différent de la conversion : ${path}`);
        stale++;
      }
    } else {
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, text);
      console.log(`${path}: ${records.length}`);
    }
  }
  if (stale) process.exit(1);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
