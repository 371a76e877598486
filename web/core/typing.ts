// Whether the keys the user presses are meant for a field of the page, so that the table's own
// keys (shortcuts, Enter on the dice pool) stay out of them.

/** Inputs that are clicked, ticked or slid rather than typed into. */
const UNTYPED_INPUTS = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image']);

/** The target when it is an element, else the focused element. */
function elementOf(target?: EventTarget | null): Element | null {
  return target instanceof Element ? target : document.activeElement;
}

/**
 * The user is typing when the keys go to a place that takes text: a text area, a list box (its
 * letters pick an entry), an input of any kind but a button, check box, radio button, slider,
 * colour, file or image, or editable content. The place is the given event target when it is an
 * element, else the focused element. A focused button or check box is not typing: Ctrl+Z or Enter
 * pressed there still belongs to the table.
 */
export function isTyping(target?: EventTarget | null): boolean {
  const element = elementOf(target);
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  if (element instanceof HTMLInputElement) return !UNTYPED_INPUTS.has(element.type);
  return element instanceof HTMLElement && element.isContentEditable;
}

/**
 * A field of a form of any kind, typed into or not, taken as `isTyping` takes its place. Keys that
 * a check box or slider uses (Space ticks, arrows slide) are left to it where the table would
 * take them.
 */
export function isFormField(target?: EventTarget | null): boolean {
  const element = elementOf(target);
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement;
}
