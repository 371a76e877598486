// The window's `TB` object of a page opened with debug=1: the table, the chat and the session to
// read, and the hot routines and screens to run by hand from the console.
import type { Mark } from '../model/board';
import { pageQuery } from '../core/address';
import type { ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { CELL_SIZE, state, ui } from '../core/state';
import { changeTable } from '../core/table-changes';
import { serializeState } from '../model/serialize';
import { PINGS } from '../board/pings';
import { chat } from '../dice/feedState';
import { makeId } from '../common/assetKeys';
import { publicState } from '../sync/projection';
import { worldBounds } from '../common/mapGeometry';
import { fogDirty } from '../vision/signals';

const DEBUG_GLOBAL = 'TB';
const PLACEHOLDER_USER = { id: 'x', email: '', name: 'Testeur' };
const DEFAULT_BENCH_RUNS = 5;

const boardToken = (id: unknown): ReadonlyToken | undefined => state.tokens.find((t) => t.id === Number(id));

function usePlaceholderUser(): void {
  session.currentUser ??= { ...PLACEHOLDER_USER };
}

/** The screen position of a token's centre. */
function screenOf(id: unknown): [number, number] | null {
  const token = boardToken(id);
  const canvas = document.querySelector('#cv');
  if (!token || !canvas) return null;
  const rect = canvas.getBoundingClientRect();
  const { view } = ui;
  const half = ((Number(token.size) || 1) * CELL_SIZE) / 2;
  return [rect.left + view.x + (token.x * CELL_SIZE + half) * view.s, rect.top + view.y + (token.y * CELL_SIZE + half) * view.s];
}

export function makeDebugObject(): Record<string, unknown> {
  return {
    get state() {
      return state;
    },
    get chat() {
      return chat;
    },
    get role() {
      return session.role;
    },
    dirty: () => fogDirty(),
    // A console or a test wrote the table by hand: every view follows, and the table is saved.
    doSave: () => changeTable({ whole: true }),
    bench(routine: () => unknown, count = DEFAULT_BENCH_RUNS): number {
      const start = performance.now();
      for (let i = 0; i < count; i += 1) routine();
      return (performance.now() - start) / Math.max(1, count);
    },
    buildFog: () => routines.buildFog(worldBounds(state)),
    ser: () => serializeState(state, ui.view),
    pubJ: () => routines.pendingProjectionJson(),
    renderSide: () => routines.renderSide(),
    renderFeed: () => routines.renderFeed(),
    PINGS,
    // JR and NC are the console's short names for the journal view and the campaign wizard.
    get JR() {
      return routines.journalViewState();
    },
    publicState,
    serializeState,
    lobby() {
      usePlaceholderUser();
      routines.routeLobby();
    },
    landing(signedIn?: boolean) {
      if (signedIn) {
        usePlaceholderUser();
        routines.renderAccount();
      }
      routines.landing();
    },
    get NC() {
      return routines.wizardState();
    },
    opening: (title: string) => routines.playCampaignOpening(String(title ?? '')),
    beasts: () => routines.listBeasts().length,
    settings: (section: string) => routines.openSettings(section),
    open: (id: number) => routines.openSheet(Number(id)),
    movePlayer: (userId: string, sceneId?: string) => routines.movePlayer(userId, sceneId),
    placeForPlayer: (userId: string, tokenId: number, x: number, y: number) => routines.placeForPlayer(userId, tokenId, x, y),
    frames: () => routines.generatedFrames(),
    NET: session,
    vfx(area: Record<string, unknown>, lasting?: boolean) {
      if (!lasting) return routines.playVfx(area);
      changeTable({ marks: true }, (table) => void table.marks.push({ id: makeId('v'), kind: 'vfx', ...area } as unknown as Mark));
    },
    view: () => ui.view,
    get VFX() {
      return routines.vfxCatalogue();
    },
    // A token kept in the reserve aims too, from one cell beside the pointer.
    aim(id: number, action: unknown) {
      const token = routines.findTokenAnywhere(Number(id));
      if (token) routines.aim(token, action);
    },
    screenOf,
  };
}

/** Puts `TB` on the window of a page opened with debug=1; nothing otherwise. */
export function installDebugObject(): void {
  if (pageQuery.get('debug') !== '1') return;
  (window as unknown as Record<string, unknown>)[DEBUG_GLOBAL] = makeDebugObject();
}
