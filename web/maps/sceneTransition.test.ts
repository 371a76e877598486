import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import type { Scene } from '../model/scene';
import { TRANSITION_MS, playSceneTransition, transitionFormHtml } from './sceneTransition';

const sounds: string[] = [];
const card = () => document.getElementById('sceneTrans')!;
const scene = (trans?: Scene['trans']): Scene => ({ id: 'sc2', name: 'La forêt', pjPos: {}, view: null, trans });

beforeEach(() => {
  vi.useFakeTimers();
  sounds.length = 0;
  provideRoutine('playSfx', (name: string) => void sounds.push(name));
  document.body.innerHTML =
    '<div id="sceneTrans" class="strans" hidden><div class="st-fx"></div><div class="st-txt"><div id="stTitle"></div><div id="stSub"></div></div></div>';
});

afterEach(() => vi.useRealTimers());

describe('the title card', () => {
  it.each([
    ['no card set: a fade with the scene’s name', undefined, false, 'strans fx-fondu', 'La forêt', ''],
    ['an effect this page does not know', { fx: 'tornade', title: 'Ailleurs' }, false, 'strans fx-fondu', 'Ailleurs', ''],
    ['no transition, previewed', { fx: 'aucun' }, true, 'strans fx-fondu', 'La forêt', ''],
    ['a parchment with its subtitle', { fx: 'parchemin', sub: 'Chapitre II' }, false, 'strans fx-parchemin', 'La forêt', 'Chapitre II'],
  ] as const)('%s', (_case, trans, preview, className, title, sub) => {
    playSceneTransition(scene(trans ? { ...trans } : undefined), preview);
    expect(card().hidden).toBe(false);
    expect(card().className).toBe(className);
    expect(document.getElementById('stTitle')!.textContent).toBe(title);
    expect(document.getElementById('stSub')!.textContent).toBe(sub);
    expect(document.getElementById('stSub')!.hidden).toBe(sub === '');
  });

  it('shows nothing on arrival when set to no transition', () => {
    playSceneTransition(scene({ fx: 'aucun' }));
    expect(card().hidden).toBe(true);
  });

  it('sets typed titles as text', () => {
    playSceneTransition(scene({ title: '<img src=x onerror=alert(1)>' }));
    expect(document.getElementById('stTitle')!.children).toHaveLength(0);
    expect(document.getElementById('stTitle')!.textContent).toBe('<img src=x onerror=alert(1)>');
  });

  it('thunders with the lightning, and a second arrival restarts the timer', () => {
    playSceneTransition(scene({ fx: 'eclair' }));
    expect(sounds).toEqual(['thunder']);
    vi.advanceTimersByTime(TRANSITION_MS - 100);
    playSceneTransition(scene());
    vi.advanceTimersByTime(200);
    expect(card().hidden).toBe(false);
    vi.advanceTimersByTime(TRANSITION_MS);
    expect(card().hidden).toBe(true);
  });

  it('keeps going when the sound fails', () => {
    provideRoutine('playSfx', () => {
      throw new Error('no audio');
    });
    expect(() => playSceneTransition(scene({ fx: 'eclair' }))).not.toThrow();
    expect(card().hidden).toBe(false);
  });
});

it('fills the form with the card’s values, escaped, the unknown effect read as a fade', () => {
  const form = document.createElement('div');
  form.innerHTML = transitionFormHtml({ ...scene({ title: '"<b>', fx: 'tornade' }), name: 'A & B' });
  expect(form.querySelector<HTMLInputElement>('[data-tset="title"]')!.value).toBe('"<b>');
  expect(form.querySelector<HTMLInputElement>('[data-tset="title"]')!.placeholder).toBe('A & B');
  expect(form.querySelector<HTMLInputElement>('[data-tset="title"]')!.maxLength).toBe(60);
  expect(form.querySelector<HTMLInputElement>('[data-tset="sub"]')!.maxLength).toBe(90);
  expect(form.querySelector<HTMLSelectElement>('[data-tset="fx"]')!.value).toBe('fondu');
});
