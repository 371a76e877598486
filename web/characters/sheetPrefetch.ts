// The sheet window's body comes as files of their own. The pointer that first comes to a token, on
// the board or in the side column's list, or presses one (a touch has no hover), starts fetching
// them: by the double-click that opens a sheet they are usually in, and a first screen that never
// reaches a token never pays for them.
import { queryElement } from '../core/helpers';
import { state } from '../core/state';
import { tokenAt } from '../common/boardGeometry';
import { pointerToWorld } from '../board/canvas';
import { hitFilter } from '../board/selection';

export function prefetchOnTokenApproach(prefetch: () => void): void {
  const listening = new AbortController();
  const options = { signal: listening.signal, passive: true };
  const start = () => {
    listening.abort();
    prefetch();
  };
  const onBoard = (event: PointerEvent) => {
    if (tokenAt(state.tokens, pointerToWorld(event), hitFilter())) start();
  };
  const canvas = queryElement('#cv');
  canvas?.addEventListener('pointermove', onBoard, options);
  canvas?.addEventListener('pointerdown', onBoard, options);
  queryElement('#side')?.addEventListener(
    'pointerover',
    (event) => {
      if ((event.target as Element | null)?.closest?.('[data-pick]')) start();
    },
    options,
  );
}
