// What the board provides to the other features, and what each answers until the board installs.
import type { ReadonlyToken } from '../core/helpers';
import type { ChatMessage, TargetResult } from '../model/chat';
import { NOOP } from '../core/routines';
import type { ToolPress } from './toolDispatch';

export interface BoardRoutines {
  /** Starts the board's frame loop and input once a table is shown. */
  startBoard(): void;
  resizeCanvas(): void;
  fitView(): void;
  /** The view this browser remembers for the displayed scene; false when there is none usable. */
  restoreViewMemory(): boolean;
  /** A scene's stored view, when usable; false leaves the view as it is. */
  showStoredView(view: unknown): boolean;
  /** Advances the game master's camera move in progress, before a frame draws. */
  stepCamera(time: number): void;
  /** Whether the game master holds the players' camera. */
  isCameraLocked(): boolean;
  /** A press that the camera pick, the editor, the map tool, the fog brush or a board tool takes. */
  toolPointerDown(event: PointerEvent, point: { x: number; y: number }): ToolPress;
  toolPointerMove(event: PointerEvent, point: { x: number; y: number }): void;
  toolPointerUp(event: PointerEvent): void;
  /** A right press during a tool's gesture: true when what it was drawing is dropped and the gesture ends. */
  toolPointerCancel(): boolean;
  renderToolbar(): void;
  openTokenMenu(token: ReadonlyToken, event: MouseEvent): void;
  sendPing(point: { x: number; y: number }, centre: boolean): void;
  /** A "ping" event from a peer, as received. */
  receivePing(payload: unknown): void;
  /** A "cam" event from the game master, as received: a player's view flies there. */
  followGmCamera(payload: unknown): void;
  /** Brings the cinema bars and the players' view in line with the table's `camLock`. */
  applyCameraLock(): void;
  /** A parchment label centred on (x, y), in the current transform's units. */
  drawLabelBox(ctx: CanvasRenderingContext2D, text: string, x: number, y: number): void;
  getTargets(): ReadonlyToken[];
  evaluateTargets(total: number, natural: number | null): TargetResult[];
  targetResultsHtml(message: ChatMessage): string;
  /**
   * Called whenever a turn starts, inside the turn's change of the table: the movement meter
   * counts from where the combatant stands.
   */
  markTurnStart(): void;
  /** The game master's side of a player's "stow" event: the user's own token goes to the reserve. */
  stowForPlayer(userId: unknown, tokenId: unknown): void;
}

declare module '../core/routines' {
  interface Routines extends BoardRoutines {}
}

export const BOARD_FALLBACKS: BoardRoutines = {
  startBoard: NOOP,
  resizeCanvas: NOOP,
  fitView: NOOP,
  restoreViewMemory: () => false,
  showStoredView: () => false,
  stepCamera: NOOP,
  isCameraLocked: () => false,
  toolPointerDown: () => false,
  toolPointerMove: NOOP,
  toolPointerUp: NOOP,
  toolPointerCancel: () => false,
  renderToolbar: NOOP,
  openTokenMenu: NOOP,
  sendPing: NOOP,
  receivePing: NOOP,
  followGmCamera: NOOP,
  applyCameraLock: NOOP,
  drawLabelBox: NOOP,
  getTargets: () => [],
  evaluateTargets: () => [],
  targetResultsHtml: () => '',
  markTurnStart: NOOP,
  stowForPlayer: NOOP,
};
