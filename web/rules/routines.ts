// What the custom rules provide to the other features, and what each answers until they install.
import type { Token } from '../model/token';
import { NOOP } from '../core/routines';

export interface RulesRoutines {
  /** Carries out a roll request of the custom sheet (kind and argument as the sheet gives them). */
  rollFromCustomSheet(token: Token, kind: string, arg: string): void;
}

declare module '../core/routines' {
  interface Routines extends RulesRoutines {}
}

export const RULES_FALLBACKS: RulesRoutines = {
  rollFromCustomSheet: NOOP,
};
