// A player's or spectator's page takes the game master's published table. What the player is
// editing or dragging right now survives it: his own edits the table does not hold yet, field by
// field (every other field of his tokens is the game master's), and the dragged token under the
// pointer.
import type { ReadonlyToken } from '../core/helpers';
import { board } from '../board/boardState';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { state, type TableState } from '../core/state';
import { adoptTable, forgetGoneSelection } from '../core/table-adoption';
import { changeTable, SCENE_SWITCH } from '../core/table-changes';
import { applyTheme } from '../core/theme';
import { isRecord } from '../model/repair';
import { SCENE_KEYS } from '../model/scene';
import { backendClient } from './backend';
import { layOwnEdits, noteOwnEdits } from './ownEdits';
import { broadcastMine } from './playerWrites';
import { covers, follows, withoutLabel, type DeltaOutcome, type PublicationLabel } from './publicationLabel';
import { applyDelta, changeOfDelta, readDelta } from './stateDelta';

type Fields = Record<string, unknown>;

/** The publication this page's table is exactly; null when it does not know. */
let held: PublicationLabel | null = null;

/** The table loaded at the opening is publication `label` at least (a stored one says so). */
export function rememberPublication(label: PublicationLabel | null): void {
  held = label;
}

/** Whether this page already holds all of publication `label`: a whole copy of it would change nothing. */
export function holdsPublication(label: PublicationLabel | null): boolean {
  return !!label && covers(held, label);
}

/** The displayed scene becomes the party's (or the one the player was sent to alone). */
function showPartyScene(table: TableState): void {
  const top = table as unknown as Fields;
  const shown = table.scenes?.find((scene) => scene.id === table.scene);
  if (shown) for (const key of SCENE_KEYS) (shown as unknown as Fields)[key] = top[key];
  if (session.role !== 'player' || !table.partyScene || table.partyScene === table.scene) return;
  const party = table.scenes?.find((scene) => scene.id === table.partyScene);
  if (!party) return;
  for (const key of SCENE_KEYS) top[key] = (party as unknown as Fields)[key];
  table.scene = party.id;
}

/** A player's board shows the scene his party stands in (or the one he was sent to alone). */
export function followPartyScene(): void {
  changeTable(SCENE_SWITCH, showPartyScene, { origin: 'remote' });
}

/** The dragged tokens stay under the pointer, and the gesture goes on with the received objects. */
function keepDrag(table: TableState): void {
  const drag = board.dragState;
  if (drag?.kind !== 'tok') return;
  const received = (held: ReadonlyToken): ReadonlyToken => {
    const token = table.tokens.find((candidate) => candidate.id === held.id);
    if (!token) return held;
    token.x = held.x;
    token.y = held.y;
    return token;
  };
  drag.token = received(drag.token);
  for (const member of drag.group) member.t = received(member.t);
}

function showSceneChange(): void {
  if (NET.lastScene === state.scene) return;
  const first = NET.lastScene === null;
  NET.lastScene = state.scene ?? null;
  if (first) return;
  if (!routines.restoreViewMemory()) routines.fitView();
  const entry = state.scenes?.find((scene) => scene.id === state.scene);
  if (entry) routines.playSceneTransition(entry);
}

/**
 * The game master's table replaces the player's; every view follows from the one received record.
 * `label` says which publication it is, when known; a stored table says it itself.
 */
export function applyRemoteState(received: unknown, label: PublicationLabel | null = null): void {
  if (session.role !== 'player' || !isRecord(received) || !Array.isArray(received.tokens)) return;
  const { table: incoming, label: stored } = withoutLabel(received);
  held = stored ?? label;
  // An edit not saved yet (a gesture under way) is told from the table it was made on.
  if (noteOwnEdits()) broadcastMine();
  changeTable(
    { whole: true },
    (table) => {
      adoptTable(table, incoming);
      table.maps ??= [];
      table.walls ??= [];
      table.doors ??= [];
      table.sources ??= [];
      showPartyScene(table);
      layOwnEdits(table);
      keepDrag(table);
    },
    { origin: 'remote' },
  );
  applyTheme(state.theme);
  showSceneChange();
  routines.applyExplorationReset();
}

/**
 * A delta of the game master's projection, through the one write path. Laid over a table that
 * missed a publication (or whose publication is unknown) it still brings what it carries, but
 * the caller must then get a whole table; it is never laid over another scene's table.
 */
export function applyStateDelta(label: PublicationLabel, text: unknown): DeltaOutcome {
  if (session.role !== 'player' || covers(held, label)) return 'held';
  const delta = readDelta(text);
  const exact = follows(held, label);
  held = exact ? label : null;
  if (!delta || delta.sc !== state.scene) return 'gap';
  if (noteOwnEdits()) broadcastMine();
  changeTable(
    changeOfDelta(delta, state.tokens),
    (table) => {
      applyDelta(table, delta, (token) => routines.normalizeSheet(token));
      if (table.system && Object.hasOwn(delta.k, 'system')) table.system = routines.cleanRulesSystem(table.system);
      layOwnEdits(table);
      keepDrag(table);
      forgetGoneSelection();
    },
    { origin: 'remote' },
  );
  if (Object.hasOwn(delta.k, 'theme')) applyTheme(state.theme);
  return exact ? 'applied' : 'gap';
}

/** A table too large for the channel waits on the campaign row; it holds publication `label` at least. */
export async function refetchPublicState(label: PublicationLabel | null = null): Promise<void> {
  const campaign = session.currentCampaign?.id;
  if (!backendClient || !campaign) return;
  const { data, error } = await backendClient.from('campaigns').select('state').eq('id', campaign).maybeSingle();
  if (error) console.error(error);
  const stored = (data as { state?: unknown } | null)?.state;
  if (stored) routines.applyRemoteState(stored, label);
}
