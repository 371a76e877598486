import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { session } from '../core/session';
import { writableTable as state } from '../core/state';
import { asContext, fakeAudioContext, type FakeAudioContext } from '../ambience/testAudio';
import { critSoundsHtml, isPlayableCritSource, playCritSound } from './critSounds';
import { diceAudio, setDiceSounds, SFX_KEY } from './diceSound';
import { synthesizeRattle } from './diceRattle';

let ctx: FakeAudioContext;

beforeEach(() => {
  vi.useFakeTimers();
  ctx = fakeAudioContext();
  Object.assign(diceAudio, { ctx: asContext(ctx), on: true });
  session.role = 'local';
});

afterEach(() => {
  vi.useRealTimers();
  delete state.critSnd;
  localStorage.clear();
});

describe('the synthesized rattle', () => {
  it.each([
    [12, 4],
    [1, 1],
    [0, 1],
    [undefined, 1],
    [3, 3],
  ])('%s dice sound as %i', (count, dice) => {
    expect(synthesizeRattle(asContext(ctx), count)).toBe(dice);
    // Each die bounces 8 times, softer each time, a knock with every bounce.
    expect(ctx.count('osc')).toBe(dice * 8);
  });
});

describe('the dice-sound switch', () => {
  it('"tb-sfx" at "0" starts the page with dice sounds off', async () => {
    localStorage.setItem(SFX_KEY, '0');
    vi.resetModules();
    const fresh = await import('./diceSound');
    expect(fresh.diceAudio.on).toBe(false);
  });

  it('writes the setting and refreshes the chat button', () => {
    document.body.innerHTML = '<button id="sfxBtn"></button><input type="checkbox" id="gsSfx" checked>';
    setDiceSounds(false);
    expect(localStorage.getItem(SFX_KEY)).toBe('0');
    expect(document.querySelector('#sfxBtn')!.getAttribute('aria-pressed')).toBe('false');
    expect(document.querySelector('#sfxBtn')!.getAttribute('title')).toBe('Activer les sons des dés');
    expect(document.querySelector<HTMLInputElement>('#gsSfx')!.checked).toBe(false);
  });
});

describe('critical sounds', () => {
  it('with dice sounds off none plays, but the preview does', () => {
    state.critSnd = { crit: { mode: 'base' }, fumble: { mode: 'base' } };
    diceAudio.on = false;
    playCritSound('crit');
    expect(ctx.count('osc')).toBe(0);
    playCritSound('crit', true);
    expect(ctx.count('osc')).toBe(5);
    expect(diceAudio.on).toBe(false);
  });

  it('a table without critical sounds plays none', () => {
    playCritSound('crit');
    playCritSound('fumble');
    expect(ctx.count('osc')).toBe(0);
  });

  it.each([
    ['idb:cs123', true],
    ['idb:', false],
    ['https://elsewhere.example/cri.mp3', false],
    ['javascript:alert(1)', false],
    ['data:audio/mpeg;base64,AAAA', false],
  ])('plays %s as its own file: %s', (src, playable) => {
    expect(isPlayableCritSource(src)).toBe(playable);
  });

  it('the rows show the chosen mode, the file button in "perso" and the preview once a mode is set', () => {
    state.critSnd = { crit: { mode: 'perso', src: 'idb:cs1', name: '<fanfare>.mp3' } };
    document.body.innerHTML = critSoundsHtml();
    const rows = document.querySelectorAll('.critrow');
    expect(rows[0].querySelector('[aria-pressed="true"]')!.textContent).toBe('Mon son');
    expect(rows[0].textContent).toContain('Changer de fichier…');
    expect(rows[0].innerHTML).toContain('&lt;fanfare&gt;.mp3');
    expect(rows[0].querySelector('[data-critplay]')).not.toBeNull();
    expect(rows[1].querySelector('[aria-pressed="true"]')!.textContent).toBe('Aucun');
    expect(rows[1].querySelector('[data-critplay]')).toBeNull();
  });
});
