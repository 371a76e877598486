// Panels re-render their whole markup after most changes; the guard skips a write whose markup
// did not change, so focus, scroll positions, open sections and typed values survive it. A panel
// that knows which parts of its markup changed may patch them in place and tell the guard.

interface Guard {
  /** The markup the element shows, or null once something else changed it. */
  shown: string | null;
  /** Sees every change; the guard's own are taken from it as they are made. */
  observer: MutationObserver;
}

const guards = new WeakMap<Element, Guard>();

function innerHtmlProperty(element: Element): PropertyDescriptor {
  for (let proto = Object.getPrototypeOf(element); proto; proto = Object.getPrototypeOf(proto)) {
    const descriptor = Object.getOwnPropertyDescriptor(proto, 'innerHTML');
    if (descriptor?.set && descriptor.get) return descriptor;
  }
  throw new Error('innerHTML has no accessor');
}

/**
 * Any change not made through the guard (a handler toggling a class, a typed value moved into the
 * DOM) makes the remembered markup stale, so the next write rebuilds; pending changes count too,
 * even those made in the same task as the guard's own write.
 */
function currentMarkup(element: Element, guard: Guard): string | null {
  if (guard.observer.takeRecords().length || !element.childNodes.length) guard.shown = null;
  return guard.shown;
}

/** Installs the guard once per element; writes of the same markup are then skipped. */
export function guardInnerHtml(element: Element | null): void {
  if (!element || guards.has(element)) return;
  const native = innerHtmlProperty(element);
  const guard: Guard = {
    shown: null,
    observer: new MutationObserver(() => {
      guard.shown = null;
    }),
  };
  guards.set(element, guard);
  Object.defineProperty(element, 'innerHTML', {
    configurable: true,
    get: () => native.get!.call(element),
    set: (value: unknown) => {
      const markup = String(value);
      if (markup === currentMarkup(element, guard)) return;
      native.set!.call(element, markup);
      guard.observer.takeRecords();
      guard.shown = markup;
    },
  });
  guard.observer.observe(element, { childList: true, subtree: true, characterData: true, attributes: true });
}

/** The markup a guarded element shows as last written, or null if anything else changed it since. */
export function shownMarkup(element: Element): string | null {
  const guard = guards.get(element);
  return guard ? currentMarkup(element, guard) : null;
}

/** Runs `patch`, which turns the element's content into `markup` in place, and remembers that markup. */
export function patchShownMarkup(element: Element, markup: string, patch: () => void): void {
  const guard = guards.get(element);
  patch();
  if (!guard) return;
  guard.observer.takeRecords();
  guard.shown = markup;
}
