// Start-up of the effects: the switches other features offer on a token.
import { provideRoutine } from '../core/routines';
import { setDead, toggleTokenEffect } from './tokenEffects';

export function install(): void {
  provideRoutine('toggleTokenEffect', toggleTokenEffect);
  provideRoutine('setDead', setDead);
}
