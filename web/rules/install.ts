// Start-up of the custom rules: the template's defaults, the custom sheet and its rolls. The
// template editor and the settings sections of style and rules come later (`editor.ts`).
import '../style/rules.css';
import { provideRoutine } from '../core/routines';
import { forwardRoutines, lateModule } from '../core/late-modules';
import { renderCustomSheet, refreshCustomSheetValues } from './customSheet';
import { rollFromCustomSheet } from './customRolls';
import { defaultRulesSystem, dndBaseRulesSystem } from './template';
import { cleanRulesSystem } from './templateCleaning';

const loadEditor = lateModule(() => import('./editor'), (editor) => editor.installEditor());

export function install(): void {
  provideRoutine('defaultRulesSystem', defaultRulesSystem);
  provideRoutine('dndBaseRulesSystem', dndBaseRulesSystem);
  provideRoutine('renderCustomSheet', renderCustomSheet);
  provideRoutine('refreshCustomSheetValues', refreshCustomSheetValues);
  provideRoutine('rollFromCustomSheet', rollFromCustomSheet);
  provideRoutine('cleanRulesSystem', cleanRulesSystem);
  provideRoutine('loadRulesEditor', async () => void (await loadEditor()));
  // The editor's markup and click answers are read at once: the screens fetch the editor first.
  forwardRoutines(
    ['bindSystemEditorInputs', 'focusLastRowLabel', 'readSystemFile', 'setPanelMode', 'renderSetPanel'],
    async () => (await loadEditor()).EDITOR_ROUTINES,
  );
}
