// Escape dismisses one thing at a time, the topmost first: a gesture under way, then a menu, then
// a window, then a floating panel. Features say what they can dismiss and at which layer; the one
// window handler asks them in that order, so a press never closes a panel hidden under a sheet.
import { isFormField, isTyping } from './typing';

/** The layers Escape reaches, from the top down. */
export const ESCAPE_LAYERS = ['gesture', 'menu', 'window', 'panel'] as const;
export type EscapeLayer = (typeof ESCAPE_LAYERS)[number];

/** Dismisses its thing when there is one; whether it did. */
export type EscapeHandler = () => boolean;

const handlers: Record<EscapeLayer, EscapeHandler[]> = { gesture: [], menu: [], window: [], panel: [] };

export function onEscape(layer: EscapeLayer, handler: EscapeHandler): void {
  handlers[layer].push(handler);
}

/** Runs the first handler, from the top layer down, that has something to dismiss. */
export function dismissTopmost(): boolean {
  return ESCAPE_LAYERS.some((layer) => handlers[layer].some((handler) => handler()));
}

function onKeyDown(event: KeyboardEvent): void {
  // A field keeps its Escape (a check box's too); one already used by a dialog goes no further.
  if (event.key !== 'Escape' || event.defaultPrevented || isTyping(event.target) || isFormField(event.target)) return;
  if (dismissTopmost()) event.preventDefault();
}

export function bindEscapeKey(): void {
  window.addEventListener('keydown', onKeyDown);
}
