// Start-up of the custom rules: the template's defaults and the custom sheet's rolls. The custom
// sheet comes with the sheet window's body, the template editor and the settings sections of style
// and rules with the screens (`editor.ts`).
import '../style/rules.css';
import { provideRoutine } from '../core/routines';
import { forwardRoutines, lateModule } from '../core/late-modules';
import { rollFromCustomSheet } from './customRolls';
import { defaultRulesSystem, dndBaseRulesSystem } from './template';
import { cleanRulesSystem } from './templateCleaning';

const loadEditor = lateModule(() => import('./editor'), (editor) => editor.installEditor());
const loadCustomSheet = lateModule(
  () => import('./customSheet'),
  (sheet) => {
    provideRoutine('renderCustomSheet', sheet.renderCustomSheet);
    provideRoutine('refreshCustomSheetValues', sheet.refreshCustomSheetValues);
  },
);

export function install(): void {
  provideRoutine('defaultRulesSystem', defaultRulesSystem);
  provideRoutine('dndBaseRulesSystem', dndBaseRulesSystem);
  provideRoutine('loadCustomSheet', async () => void (await loadCustomSheet()));
  provideRoutine('rollFromCustomSheet', rollFromCustomSheet);
  provideRoutine('cleanRulesSystem', cleanRulesSystem);
  provideRoutine('loadRulesEditor', async () => void (await loadEditor()));
  // The editor's markup and click answers are read at once: the screens fetch the editor first.
  forwardRoutines(
    ['bindSystemEditorInputs', 'focusLastRowLabel', 'readSystemFile', 'setPanelMode', 'renderSetPanel'],
    async () => (await loadEditor()).EDITOR_ROUTINES,
  );
}
