import { beforeEach, describe, expect, it } from 'vitest';
import { provideRoutine } from '../core/routines';
import { writableTable as state } from '../core/state';
import { declareAllFallbacks } from '../fallbacks';
import { installEditor } from './editor';
import { renderSetPanel, setSetPanelMode } from './setPanel';
import { defaultRulesSystem } from './template';

let saves: number;

const body = () => document.querySelector('#setBody')!;
const click = (selector: string) => body().querySelector<HTMLElement>(selector)!.click();
const toast = () => document.querySelector('#toast')!.textContent;

// The handlers and the section's listener stay bound to the one #setBody of this file's page.
document.body.innerHTML = '<section id="setPanel"><div id="setBody"></div></section><div id="toast"></div><input type="file" id="sysImport">';
installEditor();

beforeEach(() => {
  declareAllFallbacks();
  saves = 0;
  provideRoutine('doSave', () => void saves++);
  provideRoutine('renderSetPanel', renderSetPanel);
  document.querySelector<HTMLElement>('#setPanel')!.hidden = false;
  body().innerHTML = '';
  state.theme = 'fantasy';
  state.system = null;
});

describe('style section', () => {
  it('marks the table’s theme, and a click applies, saves and marks another', () => {
    setSetPanelMode('style');
    renderSetPanel();
    expect(body().querySelectorAll('.gsthemes .thm')).toHaveLength(11);
    expect(body().querySelector('[aria-pressed="true"]')!.getAttribute('data-theme')).toBe('fantasy');
    click('[data-theme="nordic"]');
    expect(state.theme).toBe('nordic');
    expect(document.body.dataset.theme).toBe('nordic');
    expect(saves).toBe(1);
    expect(body().querySelector('[aria-pressed="true"]')!.getAttribute('data-theme')).toBe('nordic');
  });

  it('draws nothing while the panel is hidden', () => {
    document.querySelector<HTMLElement>('#setPanel')!.hidden = true;
    renderSetPanel();
    expect(body().innerHTML).toBe('');
  });
});

describe('rules section', () => {
  beforeEach(() => setSetPanelMode('regles'));

  it('offers the bestiary choice under D&D and the editor under a custom system', () => {
    renderSetPanel();
    expect(body().querySelector('#srdToggle')).not.toBeNull();
    expect(body().querySelector('.sysed')).toBeNull();
    click('[data-sys="custom"]');
    expect(body().querySelector('#srdToggle')).toBeNull();
    expect(body().querySelector('[data-sys="custom"]')!.getAttribute('aria-pressed')).toBe('true');
    expect(body().querySelector<HTMLInputElement>('[data-sp="name"]')!.value).toBe('Mon système');
  });

  it('"Repartir de la base D&D 5e" replaces the template, saves and says how to undo', () => {
    state.system = defaultRulesSystem();
    renderSetPanel();
    click('[data-sdnd]');
    expect(state.system.name).toBe('D&D 5e (modifiable)');
    expect(saves).toBe(1);
    expect(toast()).toBe('Base D&D chargée (Ctrl+Z pour revenir)');
  });

  it('a row button renormalizes and saves; the main gauge’s refusal changes nothing', () => {
    state.system = defaultRulesSystem();
    renderSetPanel();
    click('[data-sadd="coins"]');
    expect(state.system.coins).toHaveLength(2);
    expect(saves).toBe(1);
    expect(document.activeElement).toBe(body().querySelector('[data-sp="coins.1.label"]'));
    click('[data-sdel="res:0"]');
    expect(saves).toBe(1);
    expect(toast()).toBe('La jauge principale ne peut pas être retirée');
  });

  it('an editor button does nothing under D&D', () => {
    renderSetPanel();
    body().insertAdjacentHTML('beforeend', '<button type="button" data-sdnd></button>');
    click('[data-sdnd]');
    expect(state.system).toBeNull();
    expect(saves).toBe(0);
  });
});
