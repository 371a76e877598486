import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state, ui } from '../core/state';
import { SIDE_TABS } from '../characters/sideTabs';
import { CUSTOM_SYSTEM_LINE, NEW_CAMPAIGN_LINE, UNKNOWN_CAMPAIGN_TEXT, openCampaign } from './campaign-open';

/** Rows the fake backend answers, by table. */
const rows: Record<string, Record<string, unknown> | null> = {};
const errors: Record<string, unknown> = {};

vi.mock('./backend', () => ({
  backendClient: {
    from: (table: string) => {
      const query = {
        select: () => query,
        eq: () => query,
        maybeSingle: async () => ({ data: rows[table] ?? null, error: errors[table] ?? null }),
      };
      return query;
    },
  },
}));

const calls: string[] = [];
const lines: string[] = [];

beforeEach(() => {
  calls.length = 0;
  lines.length = 0;
  for (const key of Object.keys(rows)) delete rows[key];
  for (const key of Object.keys(errors)) delete errors[key];
  replaceTable(state, initialTableState());
  ui.playerView = false;
  ui.sideTab = 'group';
  Object.assign(session, { role: 'local', spectator: false, currentCampaign: null, currentUser: { id: 'u-gm', email: '', name: 'Maud' } });
  document.body.className = '';
  document.body.innerHTML = '<p id="lobbyMsg"></p><h1 id="campTitle"></h1>';
  const track = (name: string) => () => void calls.push(name);
  for (const name of ['enterTable', 'joinCampaignChannel', 'followPartyScene', 'applyOwnPlayerTokenRows', 'applyPlayerTokenRows', 'saveCampaignState', 'routeLobby'] as const) {
    provideRoutine(name, track(name) as never);
  }
  provideRoutine('setPendingState', () => void calls.push('pending'));
  provideRoutine('setSyncStatus', (status: string) => void calls.push(`status ${status}`));
  provideRoutine('openSettings', (section: string) => void calls.push(`settings ${section}`));
  provideRoutine('showSystemLine', (html: string) => void lines.push(html));
  provideRoutine('defaultRulesSystem', () => ({ id: 'exemple', name: 'Exemple', die: '1d20' }));
});

describe('opening a campaign', () => {
  it.each([
    ['no row', () => undefined],
    ['a read error', () => void (errors.campaigns = { message: 'refusé' })],
  ])('goes back to the lobby on %s', async (_case, arrange) => {
    arrange();
    await openCampaign('c1');
    expect(calls).toEqual(['routeLobby']);
    expect(document.getElementById('lobbyMsg')!.textContent).toBe(UNKNOWN_CAMPAIGN_TEXT);
    expect(session.currentCampaign).toBeNull();
    expect(window.location.hash).toBe('#campagnes');
  });

  it('starts a new custom campaign empty, opens the rules and saves it at once', async () => {
    rows.campaigns = { id: 'c1', name: 'Les Ombres', gm: 'u-gm', state: { setup: { system: 'custom', theme: 'horreur', srd: false, edited: false, custom: { name: 'Mon jeu' } } } };
    await openCampaign('c1');
    expect([session.role, session.currentCampaign?.id, document.title]).toEqual(['gm', 'c1', 'Les Ombres · Mirecrest']);
    expect(state.tokens).toEqual([]);
    expect(state.scenes).toMatchObject([{ id: 'sc1', name: 'Scène 1' }]);
    expect([state.theme, state.srd]).toEqual(['horreur', false]);
    expect(state.system).toEqual({ id: 'custom', name: 'Mon jeu', die: '1d20' });
    expect(calls).toEqual(['enterTable', 'joinCampaignChannel', 'pending', 'settings regles', 'saveCampaignState', 'applyPlayerTokenRows']);
    expect(lines).toEqual([CUSTOM_SYSTEM_LINE, NEW_CAMPAIGN_LINE]);
  });

  it('prefers the game master’s own copy to the published table', async () => {
    rows.campaigns = { id: 'c1', name: 'C', gm: 'u-gm', state: { tokens: [{ id: 1, name: 'Publié' }] } };
    rows.campaign_secrets = { state: { tokens: [{ id: 1, name: 'Secret' }] } };
    await openCampaign('c1');
    expect(state.tokens.map((t) => t.name)).toEqual(['Secret']);
    expect(ui.sideTab).toBe('group');
    expect(calls).toContain('status ok');
    expect(calls).not.toContain('saveCampaignState');
    expect(lines).toEqual([]);
  });

  it('opens a player’s table in player view on his party’s scene, without saving', async () => {
    rows.campaigns = { id: 'c1', name: 'C', gm: 'u-other', state: { tokens: [{ id: 1, name: 'Publié' }] } };
    rows.campaign_secrets = { state: { tokens: [{ id: 1, name: 'Secret' }] } };
    await openCampaign('c1');
    expect(session.role).toBe('player');
    expect([ui.playerView, ui.sideTab]).toEqual([true, 'fiche']);
    expect(state.tokens.map((t) => t.name)).toEqual(['Publié']);
    expect(calls).toEqual(['followPartyScene', 'applyOwnPlayerTokenRows', 'enterTable', 'joinCampaignChannel']);
  });
});

describe('the welcome line', () => {
  it('names the side tabs by the labels they carry', () => {
    const named = /les onglets (\S+) et (\S+),/.exec(NEW_CAMPAIGN_LINE)?.slice(1) ?? [];
    expect(named).toHaveLength(2);
    for (const name of named) expect(SIDE_TABS.map(([, label]) => label)).toContain(name);
  });
});
