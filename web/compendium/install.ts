// Start-up of the compendium: bestiary, SRD spells and items, journal and notebook, help and guide.
import { provideRoutine } from '../core/routines';
import '../style/compendium.css';
import { findFreeSpot } from './freeSpot';
import { addToBestiary, listBeasts, placeBeast } from './bestiary';
import { renderCompendium } from './compendiumView';
import { journalView, loadJournal, refreshJournal, renderJournal } from './journal';
import { autoStartGuide } from './guide';
import { renderChangeList } from './changelog';
import { bindCompendiumPanels } from './sidePanel';
import { bindHelp } from './helpKeys';

export function install(): void {
  provideRoutine('findFreeSpot', (x, y, size) => findFreeSpot(x, y, size));
  provideRoutine('listBeasts', listBeasts);
  provideRoutine('placeBeast', placeBeast);
  provideRoutine('addToBestiary', addToBestiary);
  provideRoutine('renderCompendium', renderCompendium);
  provideRoutine('renderJournal', renderJournal);
  provideRoutine('loadJournal', loadJournal);
  provideRoutine('refreshJournal', refreshJournal);
  provideRoutine('journalViewState', () => journalView);
  provideRoutine('startGuideIfNew', autoStartGuide);
  bindCompendiumPanels();
  bindHelp();
  renderChangeList();
}
