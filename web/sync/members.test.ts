import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';
import { declareAllFallbacks } from '../fallbacks';

/** The members read's answer. */
const read = vi.hoisted(() => ({ answer: { data: [] as unknown[] | null, error: null as { message: string } | null } }));

vi.mock('./backend', () => {
  const query = { select: () => query, eq: async () => read.answer };
  return { backendClient: { from: () => query } };
});
import { loadMembers } from './members';

const GM_ROW = { user_id: 'u-gm', role: 'gm', profiles: { name: 'Maud' } };
const ME_ROW = { user_id: 'u-me', role: 'player', profiles: { name: 'Brune' } };

describe('the members list read again', () => {
  let left: string[];
  beforeEach(() => {
    declareAllFallbacks();
    left = [];
    provideRoutine('leaveTable', (notice) => void left.push(notice));
    document.body.innerHTML = '<div id="whoOn"></div><div id="gmAway" hidden></div>';
    session.currentCampaign = { id: 'c1', name: 'Le Guet', gm: 'u-gm' };
    session.currentUser = { id: 'u-me', email: '', name: 'Brune' };
    NET.members = [];
  });

  it.each([
    ['a player still listed', false, 'player', false, { data: [GM_ROW, ME_ROW], error: null }],
    ['a player no longer listed', true, 'player', false, { data: [GM_ROW], error: null }],
    ['a player who may no longer read the list', true, 'player', false, { data: [], error: null }],
    ['a player whose read failed', false, 'player', false, { data: null, error: { message: 'Failed to fetch' } }],
    ['the game master', false, 'gm', false, { data: [], error: null }],
    ['a spectator', false, 'player', true, { data: [GM_ROW], error: null }],
  ] as const)('%s: taken back to his campaigns: %s', async (_case, removed, role, spectator, answer) => {
    session.role = role;
    session.spectator = spectator;
    read.answer = answer as typeof read.answer;
    await loadMembers();
    expect(left).toEqual(removed ? ['Le maître du jeu t’a retiré de la campagne « Le Guet ».'] : []);
  });
});
