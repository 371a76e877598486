// The fifteen creatures every table offers, whatever its SRD choice.
import type { Creature } from '../model/campaign';
import type { Attack, CharacterSheet, StatKey } from '../model/token';

export const DEFAULT_BEAST_COLOR = '#7d2018';

type AttackRow = [name: string, stat: StatKey, dmg: string, type: string, nomod?: true];

interface BuiltinRow {
  id: string;
  name: string;
  fp: string;
  type: string;
  ac: number;
  hp: string;
  hpAvg: number;
  speed: number;
  stats: [number, number, number, number, number, number];
  attacks: AttackRow[];
  size: number;
  vision: number;
  color: string;
  saves?: StatKey[];
  skills?: Record<string, number>;
  feats: string[];
}

const STAT_ORDER: StatKey[] = ['for', 'dex', 'con', 'int', 'sag', 'cha'];

function ratingValue(fp: string): number {
  const [a, b] = fp.split('/').map(Number);
  return b ? a / b : a;
}

function sheetOf(row: BuiltinRow): CharacterSheet {
  const rating = ratingValue(row.fp);
  const attacks: Attack[] = row.attacks.map(([name, stat, dmg, type, nomod]) => ({
    name, stat, hit: 0, dmg, dbonus: 0, type, ...(nomod ? { nomod: true } : {}),
  }));
  return {
    cls: row.type,
    level: rating < 1 ? 1 : Math.round(rating),
    race: `FP ${row.fp}`,
    bg: '',
    ac: row.ac,
    speed: row.speed,
    stats: Object.fromEntries(STAT_ORDER.map((k, i) => [k, row.stats[i]])) as Record<StatKey, number>,
    saves: Object.fromEntries((row.saves ?? []).map((k) => [k, true])),
    skills: { ...row.skills },
    attacks,
    coins: { pp: 0, po: 0, pe: 0, pa: 0, pc: 0 },
    feats: row.feats.join('\n'),
    inv: '',
    notes: '',
  };
}

const ROWS: BuiltinRow[] = [
  { id: 'rat', name: 'Rat géant', fp: '1/8', type: 'Bête', ac: 12, hp: '2d6', hpAvg: 7, speed: 9, stats: [7, 15, 11, 2, 10, 4],
    attacks: [['Morsure', 'dex', '1d4', 'perforant']], size: 1, vision: 18, color: '#6b5a4a',
    feats: ['Odorat aiguisé', 'Tactique de meute : avantage si un allié est au contact de la cible'] },
  { id: 'kobold', name: 'Kobold', fp: '1/8', type: 'Humanoïde', ac: 12, hp: '2d6-2', hpAvg: 5, speed: 9, stats: [7, 15, 9, 8, 7, 8],
    attacks: [['Dague', 'dex', '1d4', 'perforant'], ['Fronde', 'dex', '1d4', 'contondant']], size: 1, vision: 18, color: '#9a5a2a',
    feats: ['Sensibilité au soleil : désavantage en pleine lumière', 'Tactique de meute'] },
  { id: 'bandit', name: 'Bandit', fp: '1/8', type: 'Humanoïde', ac: 12, hp: '2d8+2', hpAvg: 11, speed: 9, stats: [11, 12, 12, 10, 10, 10],
    attacks: [['Cimeterre', 'dex', '1d6', 'tranchant'], ['Arbalète légère', 'dex', '1d8', 'perforant']], size: 1, vision: 0, color: '#5a4a3a',
    feats: [] },
  { id: 'gobelin', name: 'Gobelin', fp: '1/4', type: 'Humanoïde', ac: 15, hp: '2d6', hpAvg: 7, speed: 9, stats: [8, 14, 10, 10, 8, 8],
    attacks: [['Cimeterre', 'dex', '1d6', 'tranchant'], ['Arc court', 'dex', '1d6', 'perforant']], size: 1, vision: 18, color: '#7d2018',
    skills: { discretion: 2 }, feats: ['Fuite agile : se désengage ou se cache en action bonus'] },
  { id: 'squelette', name: 'Squelette', fp: '1/4', type: 'Mort-vivant', ac: 13, hp: '2d8+4', hpAvg: 13, speed: 9, stats: [10, 14, 15, 6, 8, 5],
    attacks: [['Épée courte', 'dex', '1d6', 'perforant'], ['Arc court', 'dex', '1d6', 'perforant']], size: 1, vision: 18, color: '#bdb39a',
    feats: ['Vulnérable aux dégâts contondants', 'Immunisé contre le poison et l’épuisement'] },
  { id: 'zombie', name: 'Zombie', fp: '1/4', type: 'Mort-vivant', ac: 8, hp: '3d8+9', hpAvg: 22, speed: 6, stats: [13, 6, 16, 3, 6, 5],
    attacks: [['Coup', 'for', '1d6', 'contondant']], size: 1, vision: 18, color: '#5e6b4a', saves: ['sag'],
    feats: ['Ténacité des morts-vivants : à 0 PV, sauvegarde de CON (DD 5 + dégâts) pour rester à 1 PV, sauf dégâts radiants ou coup critique'] },
  { id: 'loup', name: 'Loup', fp: '1/4', type: 'Bête', ac: 13, hp: '2d8+2', hpAvg: 11, speed: 12, stats: [12, 15, 12, 3, 12, 6],
    attacks: [['Morsure', 'for', '2d4', 'perforant']], size: 1, vision: 0, color: '#6e6a64', skills: { perception: 1, discretion: 1 },
    feats: ['Ouïe et odorat aiguisés', 'Tactique de meute', 'Sur une morsure réussie : sauvegarde de FOR DD 11 ou la cible tombe à terre'] },
  { id: 'orc', name: 'Orc', fp: '1/2', type: 'Humanoïde', ac: 13, hp: '2d8+6', hpAvg: 15, speed: 9, stats: [16, 12, 16, 7, 11, 10],
    attacks: [['Hache à deux mains', 'for', '1d12', 'tranchant'], ['Javeline', 'for', '1d6', 'perforant']], size: 1, vision: 18, color: '#4f6b35',
    skills: { intimidation: 1 }, feats: ['Agressif : action bonus pour se déplacer vers un ennemi visible'] },
  { id: 'araignee', name: 'Araignée géante', fp: '1', type: 'Bête', ac: 14, hp: '4d10+4', hpAvg: 26, speed: 9, stats: [14, 16, 12, 2, 11, 4],
    attacks: [['Morsure', 'dex', '1d8', 'perforant']], size: 2, vision: 18, color: '#3a2f3a', skills: { discretion: 2 },
    feats: ['Morsure : +2d8 poison (sauvegarde de CON DD 11 pour moitié)', 'Pattes d’araignée : marche aux murs et plafonds', 'Sens de la toile', 'Toile (recharge 5-6) : la cible est entravée'] },
  { id: 'goule', name: 'Goule', fp: '1', type: 'Mort-vivant', ac: 12, hp: '5d8', hpAvg: 22, speed: 9, stats: [13, 15, 10, 7, 10, 6],
    attacks: [['Griffes', 'dex', '2d4', 'tranchant'], ['Morsure', 'for', '2d6', 'perforant']], size: 1, vision: 18, color: '#6a7360',
    feats: ['Griffes : sauvegarde de CON DD 10 ou paralysé pendant 1 minute (sauf elfes et morts-vivants)'] },
  { id: 'ours', name: 'Ours brun', fp: '1', type: 'Bête', ac: 11, hp: '4d10+12', hpAvg: 34, speed: 12, stats: [19, 10, 16, 2, 13, 7],
    attacks: [['Morsure', 'for', '1d8', 'perforant'], ['Griffes', 'for', '2d6', 'tranchant']], size: 2, vision: 0, color: '#6b4a2e',
    skills: { perception: 1 }, feats: ['Odorat aiguisé', 'Attaques multiples : une morsure et une attaque de griffes'] },
  { id: 'chefbandit', name: 'Chef bandit', fp: '2', type: 'Humanoïde', ac: 15, hp: '10d8+20', hpAvg: 65, speed: 9, stats: [15, 16, 14, 14, 11, 14],
    attacks: [['Cimeterre', 'dex', '1d6', 'tranchant'], ['Dague', 'dex', '1d4', 'perforant']], size: 1, vision: 0, color: '#8a3a2a',
    saves: ['for', 'dex', 'sag'], skills: { athletisme: 1, tromperie: 1 },
    feats: ['Attaques multiples : trois attaques au corps à corps', 'Parade : +2 à la CA contre une attaque au contact'] },
  { id: 'ogre', name: 'Ogre', fp: '2', type: 'Géant', ac: 11, hp: '7d10+21', hpAvg: 59, speed: 12, stats: [19, 8, 16, 5, 7, 7],
    attacks: [['Massue', 'for', '2d8', 'contondant'], ['Javeline', 'for', '2d6', 'perforant']], size: 2, vision: 18, color: '#5b3a7a',
    feats: ['Vision dans le noir (18 m)'] },
  { id: 'troll', name: 'Troll', fp: '5', type: 'Géant', ac: 15, hp: '8d10+40', hpAvg: 84, speed: 9, stats: [18, 13, 20, 7, 9, 7],
    attacks: [['Morsure', 'for', '1d6', 'perforant'], ['Griffes', 'for', '2d6', 'tranchant']], size: 2, vision: 18, color: '#4a6b3a',
    skills: { perception: 1 },
    feats: ['Régénération : récupère 10 PV au début de son tour, sauf s’il a subi des dégâts d’acide ou de feu', 'Odorat aiguisé', 'Attaques multiples : une morsure et deux griffes'] },
  { id: 'dragonrouge', name: 'Jeune dragon rouge', fp: '10', type: 'Dragon', ac: 18, hp: '17d10+85', hpAvg: 178, speed: 12,
    stats: [23, 10, 21, 14, 11, 19],
    attacks: [['Morsure', 'for', '2d10', 'perforant (+1d6 feu)'], ['Griffes', 'for', '2d6', 'tranchant'], ['Souffle de feu', 'con', '16d6', 'feu', true]],
    size: 2, vision: 36, color: '#a3271b', saves: ['dex', 'con', 'sag', 'cha'], skills: { perception: 2, discretion: 1 },
    feats: ['Vol : 24 m', 'Souffle de feu (recharge 5-6) : cône de 9 m, sauvegarde de DEX DD 17 pour moitié', 'Immunité au feu', 'Attaques multiples : une morsure et deux griffes'] },
];

export const BUILTIN_BEASTS: readonly Creature[] = ROWS.map((row) => ({
  id: row.id,
  name: row.name,
  fp: row.fp,
  type: row.type,
  ac: row.ac,
  hp: row.hp,
  hpAvg: row.hpAvg,
  size: row.size,
  vision: row.vision,
  color: row.color,
  sheet: sheetOf(row),
}));
