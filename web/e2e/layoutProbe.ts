// What the user can reach on the page: every visible, enabled control is hit-tested at its centre
// and four inner corners, after scrolling only what the user could scroll himself.
import type { Page } from 'playwright-core';

export interface ProbeResult {
  /** How many controls were tested. */
  count: number;
  /** One line per control that is covered or out of the window. */
  faults: string[];
}

/** Controls the pointer can use; the board canvas is not one of them, nor the tool bars' separators. */
const CONTROL_SELECTOR = 'button, input:not([type="file"]), select, textarea, a[href], label.tb, [role="tab"]';

/** A layer a state opens on purpose over part of the page: `layer` may cover what is inside `over`. */
export interface AllowedCover {
  layer: string;
  over: string;
}

/**
 * Runs in the page. `mustShow` names controls that have to be reachable without any scrolling
 * (the current combatant of the initiative bar).
 */
function probe([selector, mustShow, allowed]: [string, string[], AllowedCover[]]): ProbeResult {
  const describe = (el: Element | null): string => {
    if (!el) return 'rien';
    const html = el as HTMLElement;
    const name = el.id ? `#${el.id}` : el.tagName.toLowerCase() + (typeof html.className === 'string' && html.className ? `.${html.className.trim().split(/\s+/).join('.')}` : '');
    const label = (el.getAttribute('aria-label') ?? el.getAttribute('title') ?? html.innerText ?? '').trim().replace(/\s+/g, ' ').slice(0, 40);
    const data = [...el.attributes].filter((a) => a.name.startsWith('data-')).map((a) => `[${a.name}="${a.value}"]`).join('');
    const holder = el.id ? '' : el.closest('[id]') ? ` in #${el.closest('[id]')!.id}` : '';
    return `${name}${data}${label ? ` «${label}»` : ''}${holder}`;
  };
  const usable = (el: HTMLElement): boolean => {
    if ((el as HTMLButtonElement).disabled) return false;
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
    if (getComputedStyle(el).pointerEvents === 'none') return false;
    const rect = el.getBoundingClientRect();
    // The visually hidden file fields answer through their labels.
    return rect.width >= 4 && rect.height >= 4;
  };
  const points = (el: HTMLElement): [number, number][] => {
    const rect = el.getBoundingClientRect();
    const radius = parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0;
    // Rounded corners are not part of the control for the pointer: stay inside the curve.
    const inset = (size: number) => Math.max(1, Math.min(Math.ceil(radius * 0.3) + 2, size / 2 - 1));
    const dx = inset(rect.width);
    const dy = inset(rect.height);
    return [
      [rect.left + rect.width / 2, rect.top + rect.height / 2],
      [rect.left + dx, rect.top + dy],
      [rect.right - dx, rect.top + dy],
      [rect.left + dx, rect.bottom - dy],
      [rect.right - dx, rect.bottom - dy],
    ];
  };
  // A window layer over the whole window (a dialog, the sheet on a narrow screen) hides what is
  // under it on purpose, until it is closed.
  const behindLayer = (el: HTMLElement, hit: Element): boolean => {
    for (let layer: Element | null = hit; layer && layer !== document.body; layer = layer.parentElement) {
      if (layer.contains(el)) return false;
      const box = layer.getBoundingClientRect();
      if (getComputedStyle(layer).position === 'fixed' && box.width >= innerWidth - 20 && box.height >= innerHeight - 20) return true;
    }
    return false;
  };
  const fault = (el: HTMLElement): string | null => {
    const rect = el.getBoundingClientRect();
    if (rect.left < -1 || rect.top < -1 || rect.right > innerWidth + 1 || rect.bottom > innerHeight + 1) {
      return `${describe(el)} lies outside the window (${Math.round(rect.left)},${Math.round(rect.top)} ${Math.round(rect.width)}×${Math.round(rect.height)})`;
    }
    for (const [x, y] of points(el)) {
      const hit = document.elementFromPoint(x, y);
      if (hit && behindLayer(el, hit)) return null;
      if (hit && allowed.some((a) => hit.closest(a.layer) && el.closest(a.over))) continue;
      if (!hit || !el.contains(hit)) return `${describe(el)} is covered by ${describe(hit)} at ${Math.round(x)},${Math.round(y)}`;
    }
    return null;
  };
  const userScrolls = (style: CSSStyleDeclaration, axis: 'X' | 'Y') => /auto|scroll/.test(axis === 'X' ? style.overflowX : style.overflowY);
  // Where the boxes scrolled by the probe stood: the page is left as the user had it.
  const scrolled = new Map<HTMLElement, [number, number]>();
  // What the user could do to see it: scroll the boxes he can scroll, then the page.
  const bringIntoView = (el: HTMLElement): void => {
    for (let box = el.parentElement; box && box !== document.body; box = box.parentElement) {
      if (!scrolled.has(box)) scrolled.set(box, [box.scrollLeft, box.scrollTop]);
      const style = getComputedStyle(box);
      const own = box.getBoundingClientRect();
      const rect = el.getBoundingClientRect();
      if (userScrolls(style, 'Y') && box.scrollHeight > box.clientHeight) {
        if (rect.top < own.top) box.scrollTop -= own.top - rect.top;
        else if (rect.bottom > own.top + box.clientHeight) box.scrollTop += Math.min(rect.bottom - own.top - box.clientHeight, rect.top - own.top);
      }
      if (userScrolls(style, 'X') && box.scrollWidth > box.clientWidth) {
        if (rect.left < own.left) box.scrollLeft -= own.left - rect.left;
        else if (rect.right > own.left + box.clientWidth) box.scrollLeft += Math.min(rect.right - own.left - box.clientWidth, rect.left - own.left);
      }
    }
    if (getComputedStyle(document.body).overflowY !== 'hidden') {
      const rect = el.getBoundingClientRect();
      if (rect.top < 0) scrollBy(0, rect.top - 8);
      else if (rect.bottom > innerHeight) scrollBy(0, Math.min(rect.bottom - innerHeight + 8, rect.top - 8));
    }
  };

  const controls = [...document.querySelectorAll<HTMLElement>(selector)].filter(usable);
  const faults: string[] = [];
  for (const name of mustShow) {
    const el = document.querySelector<HTMLElement>(name);
    const problem = !el ? `${name} is missing` : fault(el);
    if (problem) faults.push(`without scrolling: ${problem}`);
  }
  const failing = controls.filter((el) => fault(el) !== null);
  for (const el of failing) {
    bringIntoView(el);
    const problem = fault(el);
    if (problem) faults.push(problem);
  }
  for (const [box, [left, top]] of scrolled) box.scrollTo(left, top);
  scrollTo(0, 0);
  return { count: controls.length, faults };
}

/** How many times the layout is compared between two frames before the probe goes ahead anyway. */
const STILL_TRIES = 40;

/**
 * Waits until nothing on the page moves between two frames (a panel sliding in, a bar wrapping).
 * A page that never stands still (an animation that loops) is probed as it is after the last try.
 */
export async function waitForStillLayout(page: Page): Promise<void> {
  for (let k = 0; k < STILL_TRIES; k++) {
    const still = await page.evaluate(
      (selector) =>
        new Promise<boolean>((done) => {
          const shape = () =>
            [...document.querySelectorAll(selector)].map((el) => {
              const r = el.getBoundingClientRect();
              return `${r.left},${r.top},${r.width},${r.height}`;
            }).join(';');
          const before = shape();
          requestAnimationFrame(() => requestAnimationFrame(() => done(shape() === before)));
        }),
      CONTROL_SELECTOR,
    );
    if (still) return;
  }
}

export async function probeControls(page: Page, mustShow: string[] = [], allowed: AllowedCover[] = []): Promise<ProbeResult> {
  await waitForStillLayout(page);
  return page.evaluate(probe, [CONTROL_SELECTOR, mustShow, allowed] as [string, string[], AllowedCover[]]);
}
