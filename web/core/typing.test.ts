import { afterEach, describe, expect, it } from 'vitest';
import { isFormField, isTyping } from './typing';

function place(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body.firstElementChild as HTMLElement;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('where keys go', () => {
  it.each([
    ['a text area', '<textarea></textarea>', true, true],
    ['a list box', '<select><option>a</option></select>', true, true],
    ['an input without a type', '<input>', true, true],
    ['a number field', '<input type="number">', true, true],
    ['a search field', '<input type="search">', true, true],
    ['a date field', '<input type="date">', true, true],
    ['a check box', '<input type="checkbox">', false, true],
    ['a slider', '<input type="range">', false, true],
    ['a colour well', '<input type="color">', false, true],
    ['a button input', '<input type="button">', false, true],
    ['a button', '<button>x</button>', false, false],
    ['editable content', '<div contenteditable="true">x</div>', true, false],
    ['plain content', '<div>x</div>', false, false],
  ])('%s: typing %s, a form field %s', (_name, html, typing, field) => {
    const element = place(html);
    expect([isTyping(element), isFormField(element)]).toEqual([typing, field]);
  });

  it.each([
    ['a text field', '<input>', true],
    ['a check box', '<input type="checkbox">', false],
  ])('without an element to look at, the focused one counts: %s', (_name, html, typing) => {
    place(html).focus();
    expect([isTyping(), isTyping(document), isTyping(window)]).toEqual([typing, typing, typing]);
  });

  it('with nothing focused, nobody is typing', () => {
    place('<input>');
    expect(isTyping()).toBe(false);
  });
});
