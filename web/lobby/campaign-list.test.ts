import { describe, expect, it } from 'vitest';
import { cardTheme, greetingFor, listedCampaigns, normalizeCampaignName, openedOnText } from './campaign-list';

describe('greetingFor', () => {
  it.each([
    [4, 'Bonsoir, '],
    [5, 'Bonjour, '],
    [17, 'Bonjour, '],
    [18, 'Bonsoir, '],
    [0, 'Bonsoir, '],
  ])('at %i h', (hour, text) => expect(greetingFor(hour)).toBe(text));

  it('reads the local hour: 4:59 and 18:00 are evening, 5:00 and 17:59 day', () => {
    const at = (h: number, m: number) => greetingFor(new Date(2026, 2, 3, h, m).getHours());
    expect([at(4, 59), at(5, 0), at(17, 59), at(18, 0)]).toEqual(['Bonsoir, ', 'Bonjour, ', 'Bonjour, ', 'Bonsoir, ']);
  });
});

describe('normalizeCampaignName', () => {
  const name = normalizeCampaignName('La Crypte des Gobelins');
  it.each([
    ['other capitals', 'la CRYPTE des gobelins', true],
    ['blanks around', '  La Crypte des Gobelins  ', true],
    ['several blanks and a tab between words', 'La  Crypte\tdes   Gobelins', true],
    ['another letter', 'La Crypte des Goblins', false],
    ['empty', '', false],
  ])('%s', (_label, typed, same) => expect(normalizeCampaignName(typed) === name).toBe(same));
});

describe('listedCampaigns', () => {
  it('drops memberships without a campaign and puts the newest first', () => {
    const rows = [
      { role: 'player', campaigns: { id: 'a', name: 'Ancienne', updated_at: '2026-01-01T10:00:00Z' } },
      { role: 'gm', campaigns: null },
      { role: 'gm', campaigns: { id: 'b', name: 'Récente', updated_at: '2026-03-01T10:00:00Z' } },
      { role: 'gm', campaigns: { id: 'c', name: 'Sans date', updated_at: null } },
    ];
    expect(listedCampaigns(rows).map((c) => [c.id, c.role])).toEqual([['b', 'gm'], ['a', 'player'], ['c', 'gm']]);
  });
});

describe('cardTheme', () => {
  it.each([
    ['published theme wins', { theme: 'scifi', stheme: 'pirate' }, 'scifi'],
    ['the creation theme before the first save', { theme: null, stheme: 'pirate' }, 'pirate'],
    ['an unknown key shows as fantasy', { theme: 'vaporwave', stheme: undefined }, 'fantasy'],
  ])('%s', (_label, row, key) => expect(cardTheme(row)[0]).toBe(key));
});

describe('openedOnText', () => {
  it('writes the day and month in words and the time on two digits', () => {
    expect(openedOnText(new Date(2026, 2, 3, 21, 5).toISOString())).toBe('Ouverte le 3 mars à 21:05');
    expect(openedOnText(new Date(2026, 7, 14, 9, 0).toISOString())).toBe('Ouverte le 14 août à 09:00');
  });
  it.each([[''], [null], ['pas une date']])('is empty for %s', (value) => expect(openedOnText(value)).toBe(''));
});
