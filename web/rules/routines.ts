// What the custom rules provide to the other features, and what each answers until they install.
import type { RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';

export interface RulesRoutines {
  /** Carries out a roll request of the custom sheet (kind and argument as the sheet gives them). */
  rollFromCustomSheet(token: ReadonlyToken, kind: string, arg: string): void;
  /** Fetches the template editor and the settings' style and rules sections (the screens wait for it before they show). */
  loadRulesEditor(): Promise<void>;
  /** The built-in rules as a template the game master may change, new on each call. */
  dndBaseRulesSystem(): RulesSystem;
  /** The template editor's markup; `share` adds the export and import row (the settings, not the wizard). */
  systemEditorHtml(system: DeepReadonly<RulesSystem>, options?: { share?: boolean }): string;
  /** A click on an editor button: a row added or removed, or the file offered; what the caller then does. */
  handleSystemEditorClick(system: RulesSystem, button: Element): { act: 'rerender'; focus?: string } | null;
  /** Writes the editor's fields into the template that getSystem gives, then calls onChange. */
  bindSystemEditorInputs(container: Element, getSystem: () => RulesSystem | null | undefined, onChange: (rerender: boolean) => void): void;
  /** Focuses the label of the last row of that list, just added. */
  focusLastRowLabel(container: Element, list: string): void;
  /** The template a file holds, cleaned and laid over the default; rejects with the reason. */
  readSystemFile(file: Blob): Promise<RulesSystem>;
  /** Which of its two sections #setPanel shows: "style" or "regles". */
  setPanelMode(mode: 'style' | 'regles'): void;
  /** Fills #setBody for the section shown; nothing while #setPanel is hidden. */
  renderSetPanel(): void;
  /** A stored or received template with only what sheets, formulas and markup can take. */
  cleanRulesSystem(raw: RulesSystem): RulesSystem;
}

declare module '../core/routines' {
  interface Routines extends RulesRoutines {}
}

export const RULES_FALLBACKS: RulesRoutines = {
  rollFromCustomSheet: NOOP,
  loadRulesEditor: () => Promise.resolve(),
  dndBaseRulesSystem: () => ({ id: 'custom' }),
  systemEditorHtml: () => '',
  handleSystemEditorClick: () => null,
  bindSystemEditorInputs: NOOP,
  focusLastRowLabel: NOOP,
  readSystemFile: () => Promise.reject(new Error('modèles indisponibles')),
  setPanelMode: NOOP,
  renderSetPanel: NOOP,
  cleanRulesSystem: (raw) => raw,
};
