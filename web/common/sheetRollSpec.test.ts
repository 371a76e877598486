import { describe, expect, it } from 'vitest';
import type { CharacterSheet } from '../model/token';
import { newDndSheet } from './sampleSheets';
import { sheetRollSpec } from './sheetRollSpec';

describe('roll requests', () => {
  const sheet: CharacterSheet = {
    ...newDndSheet(),
    level: 5,
    stats: { for: 8, dex: 14, con: 12, int: 17, sag: 10, cha: 11 },
    saves: { dex: true },
    skills: { discretion: 2 },
  };
  it.each([
    ['init', '', '1d20+2', 'Initiative', 'Initiative'],
    ['spell', '', '1d20+6', 'Attaque de sort', 'Attaque'],
    ['check', 'for', '1d20-1', 'Test de Force', 'Test'],
    ['save', 'dex', '1d20+5', 'Sauvegarde de Dextérité', 'Sauvegarde'],
    ['save', 'sag', '1d20', 'Sauvegarde de Sagesse', 'Sauvegarde'],
    ['skill', 'discretion', '1d20+8', 'Discrétion', 'Compétence'],
  ])('%s:%s rolls %s', (kind, arg, formula, title, label) => {
    expect(sheetRollSpec(kind, arg, sheet)).toEqual({ formula, title, label });
  });

  it.each([
    ['check', 'xyz'],
    ['skill', '__proto__'],
    ['nope', ''],
  ])('%s:%s names nothing', (kind, arg) => {
    expect(sheetRollSpec(kind, arg, sheet)).toBeNull();
  });
});
