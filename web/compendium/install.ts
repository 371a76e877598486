// Start-up of the compendium: bestiary, SRD spells and items, journal and notebook, help and guide.
// Their code is a file of its own (`panels.ts`) that a table fetches when a player first opens one
// of them; until then each of their routines fetches it and hands its call on.
import '../style/compendium.css';
import { provideRoutine } from '../core/routines';
import { forwardRoutines, lateModule } from '../core/late-modules';
import { queryElement } from '../core/helpers';
import { ui } from '../core/state';
import { isFormField, isTyping } from '../core/typing';
import { findFreeSpot } from './freeSpot';
import type { PanelRoutineName } from './panels';
import { renderTabStandIn } from '../characters/sideTabs';

/** The panels' routines that callers may await or whose answer they do not use. */
const FORWARDED_ROUTINES = [
  'placeBeast',
  'addToBestiary',
  'loadJournal',
  'refreshJournal',
  'startGuideIfNew',
] as const satisfies readonly PanelRoutineName[];

const loadPanels = lateModule(() => import('./panels'), (panels) => panels.installPanels());

const helpShown = () => !(queryElement('#helpModal')?.hidden ?? true);

function onKey(event: KeyboardEvent): void {
  if (event.key === 'Escape' && helpShown()) {
    void loadPanels().then(({ closeHelp }) => closeHelp());
    return;
  }
  // Any form field keeps the key, a check box too.
  if (event.key !== '?' || isTyping() || isFormField()) return;
  const app = queryElement('#app');
  if (!app || app.hidden) return;
  event.preventDefault();
  void loadPanels().then(({ toggleHelp }) => toggleHelp());
}

/**
 * A tab chosen shows its bar at once, its content as soon as the panels are in, unless another
 * tab was chosen meanwhile.
 */
function showTab(render: 'renderCompendium' | 'renderJournal'): void {
  const tab = ui.sideTab;
  renderTabStandIn();
  void loadPanels().then(({ PANEL_ROUTINES }) => {
    if (ui.sideTab === tab) PANEL_ROUTINES[render]();
  });
}

export function install(): void {
  provideRoutine('findFreeSpot', (x, y, size) => findFreeSpot(x, y, size));
  forwardRoutines(FORWARDED_ROUTINES, async () => (await loadPanels()).PANEL_ROUTINES);
  provideRoutine('renderCompendium', () => showTab('renderCompendium'));
  provideRoutine('renderJournal', () => showTab('renderJournal'));
  document.addEventListener('keydown', onKey);
  queryElement('#helpBtn')?.addEventListener('click', () => void loadPanels().then(({ openHelp }) => openHelp()));
}
