// Panels re-render their whole markup after most changes; the guard skips a write whose markup
// did not change, so focus, scroll positions, open sections and typed values survive it.

const guarded = new WeakSet<Element>();

function innerHtmlProperty(element: Element): PropertyDescriptor {
  for (let proto = Object.getPrototypeOf(element); proto; proto = Object.getPrototypeOf(proto)) {
    const descriptor = Object.getOwnPropertyDescriptor(proto, 'innerHTML');
    if (descriptor?.set && descriptor.get) return descriptor;
  }
  throw new Error('innerHTML has no accessor');
}

/** Installs the guard once per element; writes of the same markup are then skipped. */
export function guardInnerHtml(element: Element | null): void {
  if (!element || guarded.has(element)) return;
  guarded.add(element);
  const native = innerHtmlProperty(element);
  let lastMarkup: string | null = null;
  let ownWrite = false;
  Object.defineProperty(element, 'innerHTML', {
    configurable: true,
    get: () => native.get!.call(element),
    set: (value: unknown) => {
      const markup = String(value);
      if (markup === lastMarkup && element.childNodes.length > 0) return;
      lastMarkup = markup;
      ownWrite = true;
      native.set!.call(element, markup);
    },
  });
  // Any change not made by the guard's own write (a handler toggling a class, a typed value
  // moved into the DOM) makes the remembered markup stale, so the next write rebuilds.
  new MutationObserver(() => {
    if (ownWrite) ownWrite = false;
    else lastMarkup = null;
  }).observe(element, { childList: true, subtree: true, characterData: true, attributes: true });
}
