import { beforeEach, describe, expect, it } from 'vitest';
import { ui, type BoardTool, type EditorTool } from '../core/state';
import { toolbarHint, wantsCrosshair } from './toolbar';

beforeEach(() => {
  ui.editMode = false;
  ui.fogBrushMode = false;
  ui.boardTool = 'select';
  ui.editorTool = 'torch';
});

describe('hint line and crosshair', () => {
  it.each([
    [{ editMode: true, editorTool: 'torch' }, 'Clique sur la carte pour poser : torche', true],
    [{ editMode: true, editorTool: 'magic' }, 'Clique sur la carte pour poser : feu follet', true],
    [{ editMode: true, editorTool: 'select' }, 'Glisse une lumière pour la déplacer · Suppr pour l’effacer · clique sur une porte pour l’ouvrir', false],
    [{ editMode: true, editorTool: 'map' }, expect.stringMatching(/^Glisse une carte pour la placer/), false],
    [{ editMode: true, editorTool: 'wall', boardTool: 'select' }, 'Clique pour poser chaque coin du mur · double-clic, clic droit ou Échap pour terminer', true],
    // The editor's own tool decides, whatever board tool was chosen before.
    [{ editMode: true, editorTool: 'map', boardTool: 'cone' }, expect.stringMatching(/^Glisse une carte/), false],
    [{ fogBrushMode: 'hide' }, 'Peins sur la carte pour recacher des zones · Échap pour terminer', true],
    [{ fogBrushMode: 'reveal', boardTool: 'select' }, 'Peins sur la carte pour révéler des zones · Alt + glisser pour recacher · Échap pour terminer', true],
    [{ boardTool: 'ruler' }, '', true],
    [{}, '', false],
  ] as [Partial<{ editMode: boolean; editorTool: EditorTool; boardTool: BoardTool; fogBrushMode: 'hide' | 'reveal' }>, unknown, boolean][])(
    '%o',
    (mode, hint, cross) => {
      Object.assign(ui, mode);
      expect(toolbarHint()).toEqual(hint);
      expect(wantsCrosshair()).toBe(cross);
    },
  );
});
