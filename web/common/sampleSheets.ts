// The demonstration characters' sheets and the blank sheet every other token starts from.
import type { Attack, CharacterSheet, StatKey } from '../model/token';

function stats(values: [number, number, number, number, number, number]): Record<StatKey, number> {
  const [f, d, co, i, s, ch] = values;
  return { for: f, dex: d, con: co, int: i, sag: s, cha: ch };
}

function attack(name: string, stat: StatKey, dmg: string, type: string, extra: Partial<Attack> = {}): Attack {
  return { name, stat, hit: 0, dmg, dbonus: 0, type, ...extra };
}

function coins(po: number, pa: number, pc: number): Record<string, number> {
  return { pp: 0, po, pa, pc };
}

export const SAMPLE_SHEETS: Readonly<Record<string, CharacterSheet>> = {
  Aldric: {
    cls: 'Guerrier',
    level: 3,
    race: 'Humain',
    bg: 'Soldat',
    ac: 18,
    speed: 9,
    stats: stats([16, 12, 15, 10, 12, 10]),
    saves: { for: true, con: true },
    skills: { athletisme: 1, intimidation: 1, perception: 1, survie: 1 },
    attacks: [attack('Épée longue', 'for', '1d8', 'tranchant'), attack('Arbalète légère', 'dex', '1d8', 'perforant')],
    coins: coins(15, 8, 0),
    feats: 'Style de combat : défense. Second souffle (1d10+3, une fois par repos court).',
    inv: 'Cotte de mailles, bouclier, épée longue, arbalète légère et 20 carreaux, paquetage d’explorateur.',
    notes: 'Ancien sergent de la garde du col, il cherche les déserteurs de son unité.',
  },
  Sélène: {
    cls: 'Magicienne',
    level: 3,
    race: 'Elfe',
    bg: 'Érudite',
    ac: 12,
    speed: 9,
    stats: stats([8, 14, 13, 17, 12, 10]),
    saves: { int: true, sag: true },
    skills: { arcanes: 1, histoire: 1, investigation: 1, perception: 1 },
    attacks: [
      attack('Bâton', 'for', '1d6', 'contondant'),
      attack('Trait de feu', 'int', '1d10', 'feu', { nomod: true }),
    ],
    coins: coins(22, 3, 12),
    feats: 'Vision dans le noir (18 m). Ascendance féerique.',
    inv: 'Bâton, grimoire, sacoche à composantes, paquetage d’érudit.',
    notes: 'Sorts préparés : Bouclier, Projectile magique, Sommeil, Image miroir. Emplacements : 4 du niveau 1, 2 du niveau 2.',
  },
  Gobelin: {
    cls: 'Humanoïde',
    level: 1,
    race: 'Gobelin',
    bg: '',
    ac: 15,
    speed: 9,
    stats: stats([8, 14, 10, 10, 8, 8]),
    saves: {},
    skills: { discretion: 2 },
    attacks: [attack('Cimeterre', 'dex', '1d6', 'tranchant'), attack('Arc court', 'dex', '1d6', 'perforant')],
    coins: coins(0, 2, 7),
    feats: 'Vision dans le noir (18 m). Fuite agile : se désengager ou se cacher en action bonus.',
    inv: 'Armure de cuir, bouclier, cimeterre, arc court.',
    notes: '',
  },
  Ogre: {
    cls: 'Géant',
    level: 2,
    race: 'Ogre',
    bg: '',
    ac: 11,
    speed: 12,
    stats: stats([19, 8, 16, 5, 7, 7]),
    saves: {},
    skills: {},
    attacks: [attack('Massue', 'for', '2d8', 'contondant'), attack('Javeline', 'for', '2d6', 'perforant')],
    coins: coins(9, 0, 0),
    feats: 'Vision dans le noir (18 m).',
    inv: 'Armure de peaux, massue, javelines.',
    notes: '',
  },
};

export function newDndSheet(): CharacterSheet {
  return {
    cls: 'Aventurier',
    level: 1,
    race: '',
    bg: '',
    ac: 10,
    speed: 9,
    stats: stats([10, 10, 10, 10, 10, 10]),
    saves: {},
    skills: {},
    attacks: [],
    feats: '',
    inv: '',
    notes: '',
    coins: { pp: 0, po: 0, pa: 0, pc: 0 },
  };
}

export function newDndAttack(): Attack {
  return { name: 'Nouvelle attaque', stat: 'for', hit: 0, dmg: '1d6', dbonus: 0, type: '' };
}
