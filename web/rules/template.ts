// The two ready-made rules templates, and how an outside template is laid over the first.
import type { RulesRow, RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { DND_SKILLS, DND_STATS, DND_STAT_NAMES } from '../characters/rules';

export const CUSTOM_SYSTEM_ID = 'custom';

/** "Mon système": a small start, built fresh on each call so no table shares its rows. */
export function defaultRulesSystem(): RulesSystem {
  return {
    id: CUSTOM_SYSTEM_ID,
    name: 'Mon système',
    die: '1d20',
    mode: 'add',
    statBonus: 'value',
    init: '1d20+AGI',
    attacks: true,
    stats: [
      { key: 'phy', label: 'Physique', abbr: 'PHY', def: 0 },
      { key: 'agi', label: 'Agilité', abbr: 'AGI', def: 0 },
      { key: 'esp', label: 'Esprit', abbr: 'ESP', def: 0 },
      { key: 'soc', label: 'Social', abbr: 'SOC', def: 0 },
    ],
    skills: [
      { key: 'athl', label: 'Athlétisme', stat: 'phy' },
      { key: 'disc', label: 'Discrétion', stat: 'agi' },
      { key: 'perc', label: 'Perception', stat: 'esp' },
      { key: 'pers', label: 'Persuasion', stat: 'soc' },
    ],
    res: [
      { key: 'hp', label: 'Points de vie', color: '#c4524a', max: 10 },
      { key: 'nrg', label: 'Énergie', color: '#6a9be0', max: 5 },
    ],
    fields: [
      { key: 'arch', label: 'Archétype' },
      { key: 'orig', label: 'Origine' },
    ],
    vals: [{ key: 'def', label: 'Défense', abbr: 'DEF', def: 10 }],
    coins: [{ key: 'pieces', label: 'Pièces' }],
    texts: { desc: '', feats: 'Capacités', inv: 'Équipement', notes: 'Notes' },
  };
}

const rows = (pairs: [string, string][]): RulesRow[] => pairs.map(([key, label]) => ({ key, label }));

/** The built-in rules written as a template the game master may then change. */
export function dndBaseRulesSystem(): RulesSystem {
  return {
    id: CUSTOM_SYSTEM_ID,
    name: 'D&D 5e (modifiable)',
    die: '1d20',
    mode: 'add',
    statBonus: 'dnd',
    init: '1d20+DEX',
    attacks: true,
    stats: DND_STATS.map((key) => ({ key, label: DND_STAT_NAMES[key], abbr: key.toUpperCase(), def: 10 })),
    skills: DND_SKILLS.map(({ key, label, stat }) => ({ key, label, stat })),
    res: [
      { key: 'hp', label: 'Points de vie', color: '#c4524a', max: 10 },
      { key: 'dv', label: 'Dés de vie', color: '#d6b066', max: 1 },
      { key: 'insp', label: 'Inspiration', color: '#8a6ad8', max: 1 },
    ],
    coins: rows([
      ['pp', 'Platine'],
      ['po', 'Or'],
      ['pe', 'Électrum'],
      ['pa', 'Argent'],
      ['pc', 'Cuivre'],
    ]),
    vals: [
      { key: 'ca', label: 'Classe d’armure', abbr: 'CA', def: 10 },
      { key: 'niv', label: 'Niveau', abbr: 'NIV', def: 1 },
      { key: 'mai', label: 'Bonus de maîtrise', abbr: 'MAI', def: 2 },
      { key: 'vit', label: 'Vitesse (m)', abbr: 'VIT', def: 9 },
    ],
    fields: rows([
      ['cls', 'Classe'],
      ['sub', 'Sous-classe'],
      ['race', 'Espèce'],
      ['bg', 'Historique'],
      ['align', 'Alignement'],
      ['age', 'Âge'],
      ['height', 'Taille'],
      ['weight', 'Poids'],
      ['eyes', 'Yeux'],
      ['hair', 'Cheveux'],
    ]),
    texts: { desc: 'Description et histoire', feats: 'Capacités et sorts', inv: 'Équipement', notes: 'Notes' },
  };
}

/** An outside template (already cleaned): what it has wins, what it lacks is the default's, and it is custom. */
export function overDefaultRulesSystem(incoming: RulesSystem): RulesSystem {
  return { ...defaultRulesSystem(), ...incoming, id: CUSTOM_SYSTEM_ID };
}

export function findSystemStat(system: DeepReadonly<RulesSystem> | null | undefined, key: string): DeepReadonly<RulesRow> | undefined {
  return system?.stats?.find((s) => s.key === key);
}
