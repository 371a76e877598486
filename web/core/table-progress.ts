// The progress screen of a campaign's address: the page's markup shows it from the first paint,
// each step of the start-up says what it waits for, and it goes once the table is drawn or the
// start-up went elsewhere (the lobby, the sign-in, an error), so no plain dark screen is ever left.
import { queryElement } from './helpers';

/** What each step waits for, and how far along it is. */
export const TABLE_PROGRESS_STEPS = {
  session: [0.3, 'Connexion…'],
  table: [0.55, 'Chargement de la table…'],
  players: [0.75, 'Arrivée des joueurs…'],
  drawing: [0.95, 'La carte se dessine…'],
} as const satisfies Record<string, readonly [number, string]>;

export type TableProgressStep = keyof typeof TABLE_PROGRESS_STEPS;

function progressScreen(): HTMLElement | null {
  const screen = queryElement('#tableBoot');
  return screen && !screen.hidden ? screen : null;
}

export function showTableProgress(step: TableProgressStep): void {
  if (!progressScreen()) return;
  const [share, text] = TABLE_PROGRESS_STEPS[step];
  const status = queryElement('#tableBootText');
  if (status) status.textContent = text;
  const bar = queryElement('#tableBootBar');
  if (bar) bar.style.width = `${Math.round(share * 100)}%`;
}

/** Goes after the next frame has been painted, so that the drawn table replaces it at once. */
export function endTableProgress(): void {
  const screen = progressScreen();
  if (!screen) return;
  requestAnimationFrame(() => requestAnimationFrame(() => (screen.hidden = true)));
}
