// Start-up of the custom rules: the template's defaults, the custom sheet and its rolls, and the
// settings sections of style and rules.
import '../style/rules.css';
import { provideRoutine } from '../core/routines';
import { renderCustomSheet, refreshCustomSheetValues } from './customSheet';
import { rollFromCustomSheet } from './customRolls';
import { defaultRulesSystem, dndBaseRulesSystem } from './template';
import { bindSystemEditorInputs, focusLastRowLabel, handleSystemEditorClick, systemEditorHtml } from './systemEditor';
import { readSystemFile } from './templateFile';
import { cleanRulesSystem } from './templateCleaning';
import { bindSetPanel, renderSetPanel, setSetPanelMode } from './setPanel';

export function install(): void {
  provideRoutine('defaultRulesSystem', defaultRulesSystem);
  provideRoutine('dndBaseRulesSystem', dndBaseRulesSystem);
  provideRoutine('renderCustomSheet', renderCustomSheet);
  provideRoutine('refreshCustomSheetValues', refreshCustomSheetValues);
  provideRoutine('rollFromCustomSheet', rollFromCustomSheet);
  provideRoutine('systemEditorHtml', systemEditorHtml);
  provideRoutine('handleSystemEditorClick', handleSystemEditorClick);
  provideRoutine('bindSystemEditorInputs', bindSystemEditorInputs);
  provideRoutine('focusLastRowLabel', focusLastRowLabel);
  provideRoutine('readSystemFile', readSystemFile);
  provideRoutine('setPanelMode', setSetPanelMode);
  provideRoutine('renderSetPanel', renderSetPanel);
  provideRoutine('cleanRulesSystem', cleanRulesSystem);
  bindSetPanel();
}
