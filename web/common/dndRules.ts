// The D&D 5e tables that sheets, rolls and panels read.
import type { StatKey } from '../model/token';

export const DND_STATS: readonly StatKey[] = ['for', 'dex', 'con', 'int', 'sag', 'cha'];

export const DND_STAT_NAMES: Readonly<Record<StatKey, string>> = {
  for: 'Force',
  dex: 'Dextérité',
  con: 'Constitution',
  int: 'Intelligence',
  sag: 'Sagesse',
  cha: 'Charisme',
};

export const STAT_ABBR: Readonly<Record<StatKey, string>> = {
  for: 'FOR',
  dex: 'DEX',
  con: 'CON',
  int: 'INT',
  sag: 'SAG',
  cha: 'CHA',
};

export interface SkillRow {
  key: string;
  label: string;
  stat: StatKey;
}

export const DND_SKILLS: readonly SkillRow[] = [
  { key: 'acrobaties', label: 'Acrobaties', stat: 'dex' },
  { key: 'arcanes', label: 'Arcanes', stat: 'int' },
  { key: 'athletisme', label: 'Athlétisme', stat: 'for' },
  { key: 'discretion', label: 'Discrétion', stat: 'dex' },
  { key: 'dressage', label: 'Dressage', stat: 'sag' },
  { key: 'escamotage', label: 'Escamotage', stat: 'dex' },
  { key: 'histoire', label: 'Histoire', stat: 'int' },
  { key: 'intimidation', label: 'Intimidation', stat: 'cha' },
  { key: 'intuition', label: 'Intuition', stat: 'sag' },
  { key: 'investigation', label: 'Investigation', stat: 'int' },
  { key: 'medecine', label: 'Médecine', stat: 'sag' },
  { key: 'nature', label: 'Nature', stat: 'int' },
  { key: 'perception', label: 'Perception', stat: 'sag' },
  { key: 'persuasion', label: 'Persuasion', stat: 'cha' },
  { key: 'religion', label: 'Religion', stat: 'int' },
  { key: 'representation', label: 'Représentation', stat: 'cha' },
  { key: 'survie', label: 'Survie', stat: 'sag' },
  { key: 'tromperie', label: 'Tromperie', stat: 'cha' },
];

export const DAMAGE_TYPES: readonly string[] = [
  'tranchant',
  'perforant',
  'contondant',
  'feu',
  'froid',
  'foudre',
  'tonnerre',
  'acide',
  'poison',
  'nécrotique',
  'radiant',
  'force',
  'psychique',
  'soins',
];
