// The rules' editor: the template editor and the settings' style and rules sections. Only the
// campaign wizard and the settings show it, so it is a file of its own, fetched with the screens
// that hold them (`loadRulesEditor`).
import { provideRoutine, type Routines } from '../core/routines';
import { onTableChange } from '../core/table-changes';
import { bindSystemEditorInputs, focusLastRowLabel, handleSystemEditorClick, systemEditorHtml } from './systemEditor';
import { readSystemFile } from './templateFile';
import { bindSetPanel, isSetPanelFieldChange, renderSetPanel, setSetPanelMode } from './setPanel';

export const EDITOR_ROUTINES = {
  systemEditorHtml,
  handleSystemEditorClick,
  bindSystemEditorInputs,
  focusLastRowLabel,
  readSystemFile,
  setPanelMode: setSetPanelMode,
  renderSetPanel,
} satisfies Partial<Routines>;

export function installEditor(): void {
  for (const name of Object.keys(EDITOR_ROUTINES) as (keyof typeof EDITOR_ROUTINES)[]) {
    provideRoutine(name, EDITOR_ROUTINES[name] as Routines[typeof name]);
  }
  bindSetPanel();
  // The settings' rules section shows the template, the theme and the bestiary choice.
  onTableChange((change) => {
    if ((change.whole || change.settings) && !isSetPanelFieldChange()) renderSetPanel();
  });
}
