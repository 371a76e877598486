// What the dice and the chat provide to the other features, and what each answers until they install.
import type { Attack } from '../model/token';
import type { ReadonlyToken } from '../core/helpers';
import { NOOP } from '../core/routines';
import type { DeepReadonly } from '../model/readonly';

export interface DiceRoutines {
  renderFeed(): void;
  /** Redraws the dice buttons, whose faces depend on the page's fonts. */
  renderDiceTray(): void;
  showSystemLine(html: string): void;
  postSystemLine(html: string): void;
  rollAttack(token: ReadonlyToken, attack: DeepReadonly<Attack>): void;
  renderCombatBar(): void;
  /** The one entry of an initiative result (sheets, group rolls, the combat bar). */
  submitInitiative(token: ReadonlyToken | undefined, value: number): void;
  /** Stores a value on the game master's or a local table; a received "init" calls it. */
  setInitiative(tokenId: number, value: number): void;
  renderShortcutBar(): void;
  /** Refills the speaker list of the chat (#speaker) from the tokens this participant may speak as. */
  renderSpeakers(): void;
  /** Selecting a token or opening its sheet lets it speak, for the game master or its owner. */
  chooseSpeakerToken(token: ReadonlyToken): void;
  /** The game master empties the campaign's chat for everyone: null once done, else why not. */
  clearOnlineChat(): Promise<string | null>;
  fillImageThumbs(root: Element): void;
  openImageViewer(key: string, title: string): void;
  playDiceSound(count: number): void;
  /** Plays the table's critical sound; `force` plays it with dice sounds off (a preview). */
  playCritSound(kind: 'crit' | 'fumble', force?: boolean): void;
  /** The settings dialog's two rows of critical sounds. */
  critSoundsHtml(): string;
  /** Dice sounds on or off for this browser. */
  setDiceSounds(on: boolean): void;
}

declare module '../core/routines' {
  interface Routines extends DiceRoutines {}
}

/** Why nothing online can be done while the online part of the page is not there. */
const ONLINE_NOT_LOADED_TEXT = 'le mode en ligne n’est pas chargé : recharge la page.';

export const DICE_FALLBACKS: DiceRoutines = {
  renderFeed: NOOP,
  renderDiceTray: NOOP,
  showSystemLine: NOOP,
  postSystemLine: NOOP,
  rollAttack: NOOP,
  renderCombatBar: NOOP,
  submitInitiative: NOOP,
  setInitiative: NOOP,
  renderShortcutBar: NOOP,
  renderSpeakers: NOOP,
  chooseSpeakerToken: NOOP,
  clearOnlineChat: () => Promise.resolve(ONLINE_NOT_LOADED_TEXT),
  fillImageThumbs: NOOP,
  openImageViewer: NOOP,
  playDiceSound: NOOP,
  playCritSound: NOOP,
  critSoundsHtml: () => '',
  setDiceSounds: NOOP,
};
