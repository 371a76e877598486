// Records of the dice and the chat live in the table model; what a roll gives stays here.
import type { RolledDie, Speaker } from '../model/chat';

export type { ChatKind, ChatMessage, RolledDie, RollOutcome, RollPart, Speaker, TargetResult } from '../model/chat';
export type { InitiativeEntry } from '../model/initiative';

export interface DiceRollResult {
  total: number;
  detail: string;
  /** The single kept die of the first d20 term keeping exactly one die; null without one. */
  nat: number | null;
  dice: RolledDie[];
  /** The formula as it was rolled, when a term asked for more dice than one roll throws. */
  capped?: string;
}

export interface RollOptions {
  sp?: Speaker | null;
  title?: string;
  label?: string;
  under?: number | null;
  onDone?: (total: number) => void;
  nopool?: boolean;
}

