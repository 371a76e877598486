import { beforeEach, expect, it } from 'vitest';
import { guardInnerHtml, patchShownMarkup, shownMarkup } from './markup-guard';

const nextTask = () => new Promise((done) => setTimeout(done, 0));
let side: HTMLElement;

beforeEach(() => {
  document.body.innerHTML = '<section id="side"></section><div id="other"></div>';
  side = document.getElementById('side')!;
  guardInnerHtml(side);
});

const MARKUP = '<button id="tab" class="on">Fiche</button><input id="field">';

it('keeps the elements of an identical write', async () => {
  side.innerHTML = MARKUP;
  const button = side.querySelector('#tab');
  await nextTask();
  side.innerHTML = MARKUP;
  expect(side.querySelector('#tab')).toBe(button);
  expect(side.innerHTML).toBe(MARKUP);
});

it('rebuilds after a change made by someone else in a later task', async () => {
  side.innerHTML = MARKUP;
  await nextTask();
  side.querySelector('#tab')!.classList.remove('on');
  await nextTask();
  const before = side.querySelector('#tab');
  side.innerHTML = MARKUP;
  expect(side.querySelector('#tab')).not.toBe(before);
  expect(side.querySelector('#tab')!.classList.contains('on')).toBe(true);
});

it('rebuilds after a change made by someone else in the same task as its own write', async () => {
  side.innerHTML = MARKUP;
  side.querySelector('#tab')!.classList.remove('on');
  await nextTask();
  side.innerHTML = MARKUP;
  expect(side.querySelector('#tab')!.classList.contains('on')).toBe(true);
});

it('takes a patch as the markup shown, and forgets it after anyone else’s change', async () => {
  side.innerHTML = MARKUP;
  const patched = MARKUP.replace('Fiche', 'Groupe');
  patchShownMarkup(side, patched, () => (side.querySelector('#tab')!.textContent = 'Groupe'));
  expect(shownMarkup(side)).toBe(patched);
  const button = side.querySelector('#tab');
  side.innerHTML = patched;
  expect(side.querySelector('#tab')).toBe(button);
  side.querySelector('#field')!.setAttribute('value', 'x');
  expect(shownMarkup(side)).toBeNull();
  expect(shownMarkup(document.getElementById('other')!)).toBeNull();
});

it('writes new markup and rebuilds an emptied element', async () => {
  side.innerHTML = MARKUP;
  await nextTask();
  side.innerHTML = '<p>autre</p>';
  expect(side.textContent).toBe('autre');
  await nextTask();
  side.replaceChildren();
  await nextTask();
  side.innerHTML = '<p>autre</p>';
  expect(side.textContent).toBe('autre');
});

it('converts values to text, installs once, and leaves other elements alone', async () => {
  guardInnerHtml(side);
  side.innerHTML = 42 as unknown as string;
  expect(side.textContent).toBe('42');
  const other = document.getElementById('other')!;
  other.innerHTML = MARKUP;
  const first = other.firstChild;
  other.innerHTML = MARKUP;
  expect(other.firstChild).not.toBe(first);
});
