// The bar along the top of the page that tells of the page itself (a new version, a server that
// does not answer) and offers what to do about it.

export interface NoticeAction {
  label: string;
  className: string;
  ariaLabel?: string;
  /** Receives the bar, for an action that only dismisses it. */
  act(bar: HTMLElement): void;
}

/** Adds the bar to the page: its text, then one button per action. */
export function showNoticeBar(options: { id?: string; className: string; role: 'status' | 'alert'; text: string; actions: NoticeAction[] }): HTMLElement {
  const bar = document.createElement('div');
  if (options.id) bar.id = options.id;
  bar.className = options.className;
  bar.setAttribute('role', options.role);
  const text = document.createElement('span');
  text.textContent = options.text;
  bar.append(text);
  for (const action of options.actions) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = action.className;
    button.textContent = action.label;
    if (action.ariaLabel) button.setAttribute('aria-label', action.ariaLabel);
    button.addEventListener('click', () => action.act(bar));
    bar.append(button);
  }
  document.body.append(bar);
  return bar;
}
