import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Quest } from '../model/campaign';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { session } from '../core/session';
import { provideRoutine, routines } from '../core/routines';
import { createNotebookEntry, notebookListHtml, onNotebookInput, questNpcView, renderNotebook } from './notebook';

function fire(selector: string, type: 'input' | 'change', value?: string | boolean): void {
  const el = document.querySelector<HTMLInputElement>(selector)!;
  if (typeof value === 'boolean') el.checked = value;
  else if (value !== undefined) el.value = value;
  onNotebookInput('quests', { type, target: el } as unknown as Event);
}

/** A new quest, open in the pane: on the page the side column's listener draws the pane after the change. */
function newQuest(): void {
  createNotebookEntry('quests');
  renderNotebook('quests');
}

beforeEach(() => {
  replaceTable(state, initialTableState());
  session.role = 'gm';
  questNpcView.open = null;
  document.body.innerHTML = '<div id="jPane"></div>';
  provideRoutine('postSystemLine', vi.fn());
});

describe('the notebook lines for the table', () => {
  it('reveals a quest with one line, even though the box fires input and change, and again after hiding', () => {
    newQuest();
    fire('[data-ck="title"]', 'input', 'Le <b>trésor</b>');
    fire('[data-ck="visible"]', 'input', true);
    fire('[data-ck="visible"]', 'change', true);
    expect(routines.postSystemLine).toHaveBeenCalledTimes(1);
    expect(routines.postSystemLine).toHaveBeenCalledWith('Nouvelle quête : <b>Le &lt;b&gt;trésor&lt;/b&gt;</b>.');
    fire('[data-ck="visible"]', 'change', false);
    fire('[data-ck="visible"]', 'change', true);
    expect(routines.postSystemLine).toHaveBeenCalledTimes(2);
  });

  it('posts a status change of a revealed quest only, on the change event', () => {
    newQuest();
    fire('[data-ck="title"]', 'input', 'Relique');
    fire('[data-ck="status"]', 'change', 'done');
    expect(routines.postSystemLine).not.toHaveBeenCalled();
    fire('[data-ck="visible"]', 'change', true);
    fire('[data-ck="status"]', 'input', 'failed');
    fire('[data-ck="status"]', 'change', 'done');
    expect(routines.postSystemLine).toHaveBeenLastCalledWith('Quête « <b>Relique</b> » : accomplie.');
    expect(routines.postSystemLine).toHaveBeenCalledTimes(2);
  });

  it('keeps titles to 80 characters', () => {
    newQuest();
    fire('[data-ck="title"]', 'input', 'x'.repeat(90));
    expect(state.quests![0].title).toHaveLength(80);
  });
});

describe('what players see', () => {
  it('lists only revealed quests, without editing', () => {
    state.quests = [
      { id: 'q1', title: 'Cachée', status: 'active', giver: '', desc: '', secret: 's', steps: [], visible: false },
      { id: 'q2', title: 'Connue', status: 'done', giver: 'Maire', desc: '', secret: 's', steps: [{ text: 'a', done: true }], visible: true },
    ] as Quest[];
    session.role = 'player';
    const html = notebookListHtml('quests');
    expect(html).toContain('Connue');
    expect(html).toContain('1/1 objectifs · Maire');
    expect(html).not.toContain('Cachée');
    expect(html).not.toContain('ckNew');
    questNpcView.open = 'q2';
    renderNotebook('quests');
    expect(document.querySelector('#jPane [data-ck]')).toBeNull();
    expect(document.querySelector<HTMLInputElement>('[data-ckstep]')?.disabled).toBe(true);
    questNpcView.open = 'q1';
    renderNotebook('quests');
    expect(document.querySelector('#jPane')?.textContent).not.toContain('Cachée');
  });
});
