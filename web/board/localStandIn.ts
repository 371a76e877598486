// Stand-in for the table start-up while this branch lives without it: with `?local=1`, when no
// other module has shown the table once start-up is over, it shows the table full-window, keeps
// it in "tb-state-v4" and starts the board. Inert as soon as the real local mode exists.
import { mergeIntoState, state } from '../core/state';
import { provideRoutine, routines } from '../core/routines';
import { queryElement } from '../core/helpers';
import type { TableState } from '../core/state';

const STATE_KEY = 'tb-state-v4';
const initialDoSave = routines.doSave;

function standIn(): void {
  const app = queryElement('#app');
  if (!app || !app.hidden || new URLSearchParams(location.search).get('local') !== '1') return;
  try {
    mergeIntoState(JSON.parse(localStorage.getItem(STATE_KEY) ?? 'null') as Partial<TableState> | null);
  } catch {
    // An unreadable save leaves the demonstration table.
  }
  state.tokens.forEach((t) => routines.normalizeSheet(t));
  if (routines.doSave === initialDoSave) provideRoutine('doSave', () => localStorage.setItem(STATE_KEY, JSON.stringify(state)));
  app.hidden = false;
  app.style.cssText = 'position:fixed;inset:0;margin:0';
  const canvas = queryElement('#cv');
  if (canvas) canvas.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;display:block';
  routines.startBoard();
}

setTimeout(standIn, 0);
