// The fog brush as a board tool: it paints on the press and on every move, and saves on release.
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { changeTable } from '../core/table-changes';
import type { ToolHandler } from '../board/toolDispatch';
import { fogBrushErases, paintFogBrush } from './fogReveals';

let erasing = false;

export const fogBrushTool: ToolHandler = {
  down(event, point) {
    if (!ui.fogBrushMode || !state.fog || session.role === 'player' || ui.editMode) return false;
    erasing = fogBrushErases(event.altKey);
    paintFogBrush(point, erasing);
    return true;
  },
  move(_event, point) {
    paintFogBrush(point, erasing);
  },
  up() {
    changeTable({ fog: true });
  },
};
