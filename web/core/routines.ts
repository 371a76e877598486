// Routines that other modules wrap or provide later are called through this registry, never
// imported by their callers: the diagnostics time some of them, the effects aim after others,
// and each module installs its real routine at start-up with `provideRoutine`.
import type { Token } from '../characters/types';

export interface Routines {
  // Timed by the diagnostics.
  buildFog(rect?: { X: number; Y: number; W: number; H: number }): void;
  renderSide(): void;
  renderCombatBar(): void;
  applyRemoteState(incoming: unknown): void;
  doSave(): void;
  renderFeed(): void;
  renderSheet(): void;
  drawVfx(ctx: CanvasRenderingContext2D, time: number): void;
  drawTokenEffectsUnder(ctx: CanvasRenderingContext2D, token: Token, time: number): void;
  // Wrapped to aim an action's visual effect after its roll.
  rollAttack(...args: unknown[]): unknown;
  rollFromCustomSheet(...args: unknown[]): unknown;
  useAbility(...args: unknown[]): unknown;

  // Entries of the start-up router.
  startLocalMode(): void | Promise<void>;
  startSpectator(watchKey: string): void | Promise<void>;
  openCampaign(campaignId: string): void | Promise<void>;
  landing(): void;
  showSignIn(message?: string): void;
  openAuthModal(mode: string, message?: string): void;
  loadOAuthProviders(): void | Promise<void>;
  loadProfile(user: { id: string; email?: string }): Promise<void>;
  renderAccount(): void;
  joinByInvite(codeOrLink: string): void | Promise<void>;
  routeLobby(): void;

  // Chat lines.
  showSystemLine(html: string): void;
  postSystemLine(html: string): void;

  // Table life.
  recordUndoStep(): void;
  normalizeSheet(token: Token): void;
  renderToolbar(): void;
  /** Starts the board's frame loop and input once a table is shown. */
  startBoard(): void;
  /** Fills the table's empty vision lists (maps, walls, doors, lights) with the demonstration crypt's. */
  fillDemoCrypt(): void;

  // Vision and stored files.
  /** Called by every fog build: the explored memory may be stored again. */
  saveExplorationSnapshot(): void;
  /** Called when a new explored canvas of w × h is made over the world rectangle. */
  restoreExplorationSnapshot(rect: { X: number; Y: number; W: number; H: number }, w: number, h: number): void;
  /** Whether an undo step or a stored version of this table still refers to the file under key. */
  isAssetKeyHeld(key: string): boolean;

  // Layers of a board frame that later modules draw; each draws in world pixels unless noted.
  stepCamera(time: number): void;
  drawBackdrop: BoardLayer; // canvas pixels
  drawMaps: BoardLayer;
  drawGrid: BoardLayer;
  drawDoors: BoardLayer;
  drawLightLayer: BoardLayer;
  drawLightIcons: BoardLayer;
  drawMarks: BoardLayer;
  drawMarkInProgress: BoardLayer;
  drawMovementMeter: BoardLayer;
  drawTargets: BoardLayer;
  updateFog: BoardLayer;
  drawNotes: BoardLayer;
  drawEditorOverlays: BoardLayer;
  drawPings: BoardLayer;
  drawRuler: BoardLayer;
  drawWeather: BoardLayer; // canvas pixels
  drawDiceRoll: BoardLayer; // canvas pixels
}

export type BoardLayer = (ctx: CanvasRenderingContext2D, time: number) => void;

const NOOP = () => undefined;

export const routines: Routines = {
  buildFog: NOOP,
  renderSide: NOOP,
  renderCombatBar: NOOP,
  applyRemoteState: NOOP,
  doSave: NOOP,
  renderFeed: NOOP,
  renderSheet: NOOP,
  drawVfx: NOOP,
  drawTokenEffectsUnder: NOOP,
  rollAttack: NOOP,
  rollFromCustomSheet: NOOP,
  useAbility: NOOP,
  startLocalMode: NOOP,
  startSpectator: NOOP,
  openCampaign: NOOP,
  landing: NOOP,
  showSignIn: NOOP,
  openAuthModal: NOOP,
  loadOAuthProviders: NOOP,
  loadProfile: async () => undefined,
  renderAccount: NOOP,
  joinByInvite: NOOP,
  routeLobby: NOOP,
  showSystemLine: NOOP,
  postSystemLine: NOOP,
  recordUndoStep: NOOP,
  normalizeSheet: NOOP,
  renderToolbar: NOOP,
  startBoard: NOOP,
  fillDemoCrypt: NOOP,
  saveExplorationSnapshot: NOOP,
  restoreExplorationSnapshot: NOOP,
  // Until undo and versions can answer, every file is held: a kept file only costs space.
  isAssetKeyHeld: () => true,
  stepCamera: NOOP,
  drawBackdrop: NOOP,
  drawMaps: NOOP,
  drawGrid: NOOP,
  drawDoors: NOOP,
  drawLightLayer: NOOP,
  drawLightIcons: NOOP,
  drawMarks: NOOP,
  drawMarkInProgress: NOOP,
  drawMovementMeter: NOOP,
  drawTargets: NOOP,
  updateFog: NOOP,
  drawNotes: NOOP,
  drawEditorOverlays: NOOP,
  drawPings: NOOP,
  drawRuler: NOOP,
  drawWeather: NOOP,
  drawDiceRoll: NOOP,
};

export function provideRoutine<K extends keyof Routines>(name: K, routine: Routines[K]): void {
  routines[name] = routine;
}
