// Routines that other modules wrap or provide later are called through this registry, never
// imported by their callers: the diagnostics time some of them, the effects aim after others,
// and each module installs its real routine at start-up with `provideRoutine`.
import type { ChatMessage, TargetResult } from '../model/chat';
import type { Token } from '../model/token';
import type { Door } from '../model/vision';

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

  // What the dice and the chat feed use from later modules.
  /** Online insert of a chat row: the server's error message, or null once it is stored. */
  sendChatRow(message: ChatMessage): Promise<string | null>;
  /** Online removal of a chat row: the server's error message, or how many rows went. */
  deleteChatRow(rowId: number): Promise<{ error: string | null; deleted: number }>;
  clearOnlineChat(): void;
  broadcast(event: string, payload: unknown): void;
  /** Members of the online campaign, oneself included; empty offline. */
  chatMembers(): { id: string; name: string; role: string }[];
  fillImageThumbs(root: Element): void;
  openImageViewer(key: string, title: string): void;
  playDiceSound(count: number): void;
  playCritSound(kind: 'crit' | 'fumble'): void;
  renderShortcutBar(): void;
  getTargets(): Token[];
  evaluateTargets(total: number, natural: number | null): TargetResult[];
  targetResultsHtml(message: ChatMessage): string;

  // Table life.
  /** Records the table, just serialized by the save, as an undo step. */
  recordUndoStep(serialized: string): void;
  /** Gives a table just shown and filled its theme and an undo history with nothing to undo. */
  enterTable(): void;
  normalizeSheet(token: Token): void;
  renderToolbar(): void;
  /** Starts the board's frame loop and input once a table is shown. */
  startBoard(): void;
  /** Fills the table's empty vision lists (maps, walls, doors, lights) with the demonstration crypt's. */
  fillDemoCrypt(): void;
  resizeCanvas(): void;
  fitView(): void;

  // Redrawn after a whole stored table was applied (undo, redo, import, restore).
  clearEditorMapSelection(): void;
  reloadMapImages(): void;
  renderMapEditor(): void;
  renderScenes(): void;
  applySceneSound(): void;
  rebuildWeather(): void;
  renderAmbience(): void;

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

  // What the board reads from later modules while drawing and handling input.
  drawTokenEffectsOver(ctx: CanvasRenderingContext2D, token: Token, time: number): void;
  drawTokenFrame(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void;
  drawConditionBadges(ctx: CanvasRenderingContext2D, token: Token, cx: number, cy: number, r: number): void;
  /** A press that the editor, the fog brush or a board tool takes; true when it was taken. */
  toolPointerDown(event: PointerEvent, point: { x: number; y: number }): boolean;
  toolPointerMove(event: PointerEvent, point: { x: number; y: number }): void;
  toolPointerUp(event: PointerEvent): void;
  isCameraLocked(): boolean;
  canControl(token: Token): boolean;
  broadcastMove(token: Token): void;
  findFreeSpot(x: number, y: number, size: number): { x: number; y: number };
  /** A player's door toggle, sent for the game master to apply. */
  broadcastDoor(door: Door): void;
  playSfx(name: string): void;
  showQuickView(tokenId: number): void;
  openSheet(tokenId: number): void;
  openTokenMenu(token: Token, event: MouseEvent): void;
  sendPing(point: { x: number; y: number }, centre: boolean): void;
  stowToken(token: Token): void;
  /** A parchment label centred on (x, y), in the current transform's units. */
  drawLabelBox(ctx: CanvasRenderingContext2D, text: string, x: number, y: number): void;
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
  sendChatRow: async () => 'pas de connexion au serveur',
  deleteChatRow: async () => ({ error: 'pas de connexion au serveur', deleted: 0 }),
  clearOnlineChat: NOOP,
  broadcast: NOOP,
  chatMembers: () => [],
  fillImageThumbs: NOOP,
  openImageViewer: NOOP,
  playDiceSound: NOOP,
  playCritSound: NOOP,
  renderShortcutBar: NOOP,
  getTargets: () => [],
  evaluateTargets: () => [],
  targetResultsHtml: () => '',
  recordUndoStep: NOOP,
  enterTable: NOOP,
  normalizeSheet: NOOP,
  renderToolbar: NOOP,
  startBoard: NOOP,
  fillDemoCrypt: NOOP,
  resizeCanvas: NOOP,
  fitView: NOOP,
  clearEditorMapSelection: NOOP,
  reloadMapImages: NOOP,
  renderMapEditor: NOOP,
  renderScenes: NOOP,
  applySceneSound: NOOP,
  rebuildWeather: NOOP,
  renderAmbience: NOOP,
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
  drawTokenEffectsOver: NOOP,
  drawTokenFrame: NOOP,
  drawConditionBadges: NOOP,
  toolPointerDown: () => false,
  toolPointerMove: NOOP,
  toolPointerUp: NOOP,
  isCameraLocked: () => false,
  canControl: () => true,
  broadcastMove: NOOP,
  findFreeSpot: (x, y) => ({ x, y }),
  broadcastDoor: NOOP,
  playSfx: NOOP,
  showQuickView: NOOP,
  openSheet: NOOP,
  openTokenMenu: NOOP,
  sendPing: NOOP,
  stowToken: NOOP,
  drawLabelBox: NOOP,
};

export function provideRoutine<K extends keyof Routines>(name: K, routine: Routines[K]): void {
  routines[name] = routine;
}
