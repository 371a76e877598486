import { beforeAll, describe, expect, it } from 'vitest';
import { askConfirm, bindConfirmDialog, closeConfirm, isConfirmOpen } from './confirm';

const box = () => document.getElementById('confirmBox')!;

beforeAll(() => {
  document.body.innerHTML = `
    <div id="sheetWin"></div>
    <div id="confirmBox" hidden><div class="ccard"><h2 id="cTitle"></h2><p id="cText"></p>
    <button id="cNo">Annuler</button><button id="cYes">Supprimer</button></div></div>`;
  bindConfirmDialog();
});

function pressEscape(): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  document.getElementById('sheetWin')!.dispatchEvent(event);
  return event;
}

describe('askConfirm', () => {
  it('shows the texts as plain text with the default label, and focuses the cancel button', async () => {
    const answer = askConfirm({ title: '<b>Supprimer ?</b>', text: 'Le jeton & sa fiche' });
    expect(box().hidden).toBe(false);
    expect(document.getElementById('cTitle')!.textContent).toBe('<b>Supprimer ?</b>');
    expect(document.getElementById('cTitle')!.children.length).toBe(0);
    expect(document.getElementById('cYes')!.textContent).toBe('Supprimer');
    await new Promise((done) => setTimeout(done, 0));
    expect(document.activeElement?.id).toBe('cNo');
    closeConfirm(true);
    await expect(answer).resolves.toBe(true);
    expect(box().hidden).toBe(true);
  });

  it.each([
    ['the confirming button', () => document.getElementById('cYes')!.click(), true],
    ['the cancel button', () => document.getElementById('cNo')!.click(), false],
    ['the backdrop', () => box().dispatchEvent(new MouseEvent('click', { bubbles: true })), false],
  ])('%s answers', async (_how, act, expected) => {
    const answer = askConfirm({ title: 't', text: 'x', ok: 'Oui' });
    expect(document.getElementById('cYes')!.textContent).toBe('Oui');
    act();
    await expect(answer).resolves.toBe(expected);
    expect(isConfirmOpen()).toBe(false);
  });

  it('a click on the card does not answer', () => {
    void askConfirm({ title: 't', text: 'x' });
    document.getElementById('cText')!.click();
    expect(isConfirmOpen()).toBe(true);
    closeConfirm(false);
  });

  it('Escape answers false and reaches no other handler', async () => {
    let reached = 0;
    const other = () => reached++;
    window.addEventListener('keydown', other, true);
    document.addEventListener('keydown', other);
    const answer = askConfirm({ title: 't', text: 'x' });
    const event = pressEscape();
    await expect(answer).resolves.toBe(false);
    expect(reached).toBe(0);
    expect(event.defaultPrevented).toBe(true);
    // Without a pending question Escape goes on to the others.
    pressEscape();
    expect(reached).toBe(2);
    window.removeEventListener('keydown', other, true);
    document.removeEventListener('keydown', other);
  });

  it('a second question settles the first with false and stays open for its own answer', async () => {
    const first = askConfirm({ title: 'un', text: '1' });
    const second = askConfirm({ title: 'deux', text: '2' });
    await expect(first).resolves.toBe(false);
    expect(box().hidden).toBe(false);
    expect(document.getElementById('cTitle')!.textContent).toBe('deux');
    document.getElementById('cYes')!.click();
    await expect(second).resolves.toBe(true);
  });

  it('closeConfirm without a pending question does nothing', () => {
    box().hidden = false;
    closeConfirm(true);
    expect(box().hidden).toBe(false);
    box().hidden = true;
  });
});
