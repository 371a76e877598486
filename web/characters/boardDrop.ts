// Reserve cards and creatures dropped on the board: a token placed where its centre lands, a
// player's drop turned into a request.
import { state } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { getRoster, queryElement } from '../core/helpers';
import { pointerToWorld } from '../board/canvas';
import { selectToken } from '../board/selection';
import { placeFromRoster, requestPlacement } from './placement';
import { dropCell } from './sheetController';

function carries(event: DragEvent, type: string): boolean {
  return !!event.dataTransfer?.types.includes(type);
}

function onDragOver(event: DragEvent): void {
  const beast = carries(event, 'text/tb-beast');
  if (!beast && !carries(event, 'text/tb-token')) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = beast ? 'copy' : 'move';
}

function onDrop(event: DragEvent): void {
  const data = event.dataTransfer;
  if (!data) return;
  const tokenId = data.getData('text/tb-token');
  const beastId = data.getData('text/tb-beast');
  if (!tokenId && !beastId) return;
  event.preventDefault();
  const point = pointerToWorld(event);
  if (tokenId) {
    const token = getRoster().find((t) => t.id === Number(tokenId));
    if (!token) return;
    const [x, y] = dropCell(point, token.size);
    if (session.role === 'player') {
      requestPlacement(token, x, y);
      return;
    }
    const before = state.nextId;
    placeFromRoster(token.id, x, y, data.getData('text/tb-copy') === '1');
    // A copy took the next id; otherwise the token itself now stands on the board.
    selectToken(state.nextId !== before ? state.nextId - 1 : token.id);
    return;
  }
  const creature = routines.listBeasts().find((c) => c.id === beastId);
  if (!creature) return;
  const [x, y] = dropCell(point, Number(creature.size) || 1);
  routines.placeBeast(creature.id, x, y, false);
}

export function bindBoardDrop(): void {
  const canvas = queryElement<HTMLCanvasElement>('#cv');
  canvas?.addEventListener('dragover', onDragOver);
  canvas?.addEventListener('drop', onDrop);
}
