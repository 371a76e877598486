import { describe, expect, it } from 'vitest';
import { campaignName, campaignSetup, wizardSteps, type WizardState } from './wizard-steps';

function wizard(over: Partial<WizardState> = {}): WizardState {
  return {
    step: 0, seen: 0, name: '', theme: 'fantasy', sys: 'dnd', src: 'example', system: { id: 'custom', name: 'Exemple' },
    edited: false, camps: null, fileName: '', from: '', srd: true, ...over,
  };
}

describe('wizardSteps', () => {
  it.each([
    ['dnd', ['histoire', 'ambiance', 'regles', 'pret']],
    ['custom', ['histoire', 'ambiance', 'regles', 'systeme', 'pret']],
  ] as const)('with %s', (sys, ids) => expect(wizardSteps({ sys }).map(([id]) => id)).toEqual(ids));
});

describe('campaignSetup', () => {
  it.each([
    ['D&D with the short bestiary', { sys: 'dnd', srd: false }, { system: 'dnd', theme: 'fantasy', edited: false, srd: false }],
    ['D&D with the full bestiary', { sys: 'dnd', theme: 'pirate' }, { system: 'dnd', theme: 'pirate', edited: false, srd: true }],
    [
      'custom untouched example',
      { sys: 'custom' },
      { system: 'custom', theme: 'fantasy', custom: { id: 'custom', name: 'Exemple' }, edited: false, srd: true },
    ],
    [
      'custom from the D&D base, short bestiary kept',
      { sys: 'custom', system: { id: 'custom', name: 'D&D' }, edited: true, srd: false },
      { system: 'custom', theme: 'fantasy', custom: { id: 'custom', name: 'D&D' }, edited: true, srd: false },
    ],
  ] as const)('%s', (_label, over, setup) => {
    const made = campaignSetup(wizard(over as Partial<WizardState>));
    expect(made).toEqual(setup);
    if (over.sys === 'dnd') expect('custom' in made).toBe(false);
  });
});

describe('campaignName', () => {
  it.each([
    ['   ', 'Nouvelle campagne'],
    ['  La Crypte  ', 'La Crypte'],
    ['x'.repeat(70), 'x'.repeat(60)],
  ])('%j', (typed, name) => expect(campaignName(typed)).toBe(name));
});
