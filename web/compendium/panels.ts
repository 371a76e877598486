// The compendium's panels, fetched when first reached: the bestiary and SRD tabs, the journal and
// notebook, the help and the discovery guide. Their routines are provided once this file is in.
import { provideRoutine, type Routines } from '../core/routines';
import { addToBestiary, listBeasts, placeBeast } from './bestiary';
import { renderCompendium } from './compendiumView';
import { journalView, loadJournal, refreshJournal, renderJournal } from './journal';
import { autoStartGuide } from './guide';
import { bindCompendiumPanels } from './sidePanel';
import { bindHelpModal, toggleHelp } from './helpKeys';
import { closeHelp, openHelp } from './help';

/** What the panels provide, by routine name. */
export const PANEL_ROUTINES = {
  listBeasts,
  placeBeast,
  addToBestiary,
  renderCompendium,
  renderJournal,
  loadJournal,
  refreshJournal,
  journalViewState: () => journalView,
  startGuideIfNew: autoStartGuide,
} satisfies Partial<Routines>;

export type PanelRoutineName = keyof typeof PANEL_ROUTINES;

export { closeHelp, openHelp, toggleHelp };

export function installPanels(): void {
  for (const name of Object.keys(PANEL_ROUTINES) as PanelRoutineName[]) provideRoutine(name, PANEL_ROUTINES[name] as Routines[typeof name]);
  bindCompendiumPanels();
  bindHelpModal();
}
