import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { ui } from '../core/state';
import { session } from '../core/session';
import { provideRoutine } from '../core/routines';
import { compendiumView, type CompendiumTab } from './compendiumTabs';
import { renderCompendium } from './compendiumView';
import { bindCompendiumPanels } from './sidePanel';

// Both data files are held until the test lets them come, as on a slow connection.
const arrival = vi.hoisted(() => {
  const files = {
    held: Promise.resolve(),
    release: () => {},
    hold() {
      files.held = new Promise<void>((done) => (files.release = done));
    },
  };
  return files;
});

vi.mock('./srd-beasts.json', async () => {
  await arrival.held;
  return {
    default: [
      { id: 'srd-adult-red-dragon', name: 'Dragon rouge adulte', fp: '17', type: 'Dragon', ac: 19, hpAvg: 256, size: 3 },
      { id: 'srd-aboleth', name: 'Aboleth', fp: '10', type: 'Aberration', ac: 17, hpAvg: 135, size: 2 },
    ],
  };
});

const SPELLS = [
  { id: 'sp-fireball', n: 'Boule de feu', en: 'Fireball', lvl: 3, sch: 'Évocation', ct: '1 action', rg: '45 m', cmp: 'V S M', dur: 'Instantanée', cls: ['Magicien'] },
  { id: 'sp-cure-wounds', n: 'Soins', en: 'Cure Wounds', lvl: 1, sch: 'Évocation', ct: '1 action', rg: 'Contact', cmp: 'V S', dur: 'Instantanée', cls: ['Clerc'] },
];

const ITEMS = [
  { id: 'it-rapier', n: 'Rapière', en: 'Rapier', cat: 'Arme', sub: 'Arme de guerre de corps à corps', cost: '25 po', dmg: '1d8', dt: 'perforant' },
];

beforeAll(() => {
  document.body.innerHTML = '<section id="side"></section>';
  bindCompendiumPanels();
  // As at start-up: the side column's tab is drawn again by the compendium.
  provideRoutine('renderSideTab', renderCompendium);
  ui.sideTab = 'beasts';
  session.role = 'local';
  vi.stubGlobal('fetch', async (url: string) => {
    await arrival.held;
    return new Response(JSON.stringify(url.endsWith('/objets.json') ? ITEMS : SPELLS), { status: 200 });
  });
});
afterAll(() => vi.unstubAllGlobals());

const cases: [tab: CompendiumTab, field: string, list: string, typed: string, shown: string, left: string][] = [
  ['crea', '#beastSearch', '#beastList', 'dragon', 'Dragon rouge adulte', 'Aboleth'],
  ['sorts', '#compSearch', '#compList', 'fireb', 'Boule de feu', 'Soins'],
];

describe('a search typed before the list’s data file has come', () => {
  it.each(cases)('%s: keeps the field, its focus and its text, and the list applies it', async (tab, fieldSelector, listSelector, typed, shown, left) => {
    arrival.hold();
    compendiumView.tab = tab;
    renderCompendium();
    const field = document.querySelector<HTMLInputElement>(fieldSelector)!;
    field.focus();
    field.value = typed;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    arrival.release();
    const list = () => document.querySelector(listSelector)?.textContent ?? '';
    await vi.waitFor(() => expect(list()).toContain(shown));
    expect(list()).not.toContain(left);
    expect(field.isConnected).toBe(true);
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe(typed);
  });
});

describe('a tab opened again while its data file comes', () => {
  it('draws its list once when the file comes', async () => {
    arrival.hold();
    compendiumView.tab = 'objets';
    for (let opening = 0; opening < 3; opening++) renderCompendium();
    const list = document.querySelector('#compList')!;
    let redraws = 0;
    const observer = new MutationObserver((records) => (redraws += records.filter((r) => r.addedNodes.length).length));
    observer.observe(list, { childList: true });
    arrival.release();
    await vi.waitFor(() => expect(list.textContent).toContain('Rapière'));
    // Any redraw still queued behind the first one would have run by the next task.
    await new Promise((done) => setTimeout(done));
    observer.disconnect();
    expect(redraws).toBe(1);
  });
});
