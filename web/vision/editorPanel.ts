// The map editor's floating panel ("Atelier du cartographe"): opening and closing it, its tool
// column, darkness, the selected light, and its keys on the board.
import { queryElement, setValueUnlessFocused } from '../core/helpers';
import { CELL_SIZE, state, ui, type EditorTool } from '../core/state';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { isPlayer } from '../board/selection';
import { isFormField, isTyping } from '../core/typing';
import { onEscape } from '../core/escape-key';
import { formatMetres } from '../common/units';
import { deleteLight, endWallChain, selectedLight } from './editorGestures';
import { EDITOR_TOOLS } from './editorTools';
import { lightKindOf } from '../common/lightKinds';

export function renderEditorPanel(): void {
  const open = ui.editMode;
  const panel = queryElement('#mapEditor');
  if (panel) panel.hidden = !open;
  queryElement('#ptools')?.classList.toggle('undereditor', open);
  document.querySelectorAll<HTMLElement>('#ltools [data-tool]').forEach((b) => b.setAttribute('aria-pressed', String(b.dataset.tool === ui.editorTool)));
  const light = selectedLight();
  const props = queryElement('#srcProps');
  if (props) props.hidden = !light;
  if (light) {
    const name = queryElement('#srcName');
    if (name) name.textContent = `${lightKindOf(light).name} · rayon`;
    setValueUnlessFocused('#srcRadius', String(light.r));
    const value = queryElement('#srcRadiusV');
    if (value) value.textContent = `${formatMetres(light.r * CELL_SIZE)} m`;
  }
  routines.renderMapPanel();
  routines.renderToolbar();
}

/** Opens or closes the editor; a player never has it. */
export function toggleEditMode(): void {
  if (!ui.editMode && isPlayer()) return;
  ui.editMode = !ui.editMode;
  if (ui.editMode) ui.fogBrushMode = false;
  ui.selectedLightId = null;
  endWallChain();
  renderEditorPanel();
}

function chooseTool(tool: EditorTool): void {
  ui.editorTool = tool;
  endWallChain();
  renderEditorPanel();
}

/** Darkness of the selected map, or of the table and every map when none is selected. */
function setDarkness(value: number): void {
  if (!Number.isFinite(value)) return;
  const d = Math.min(0.95, Math.max(0, value / 100));
  changeTable({ lights: true }, (table) => {
    const map = ui.selectedMapId === null ? undefined : table.maps?.find((m) => m.id === ui.selectedMapId);
    if (map) map.ambient = d;
    else {
      table.ambient = d;
      for (const m of table.maps ?? []) m.ambient = d;
    }
  });
}

function setLightRadius(value: number): void {
  const light = selectedLight();
  if (!light || !Number.isFinite(value) || value <= 0) return;
  changeTable({ lights: true }, (table) => {
    const own = table.sources?.find((l) => l === light);
    if (own) own.r = value;
  });
}

function clearWalls(): void {
  changeTable({ geometry: true }, (table) => {
    table.walls = [];
    table.doors = [];
  });
  routines.showSystemLine('Les murs de la carte ont été effacés.');
}

function onKeyDown(e: KeyboardEvent): void {
  // Any form field keeps its keys, a check box its Delete too.
  if (isTyping(e.target) || isFormField(e.target)) return;
  if ((e.key === 'Delete' || e.key === 'Backspace') && ui.editMode) {
    const light = selectedLight();
    if (!light) return;
    e.preventDefault();
    deleteLight(light);
  }
}

function onNumber(selector: string, event: 'input' | 'change', apply: (value: number) => void): void {
  const input = queryElement<HTMLInputElement>(selector);
  input?.addEventListener(event, () => apply(Number(input.value)));
}

export function bindEditorPanel(): void {
  queryElement('#editBtn')?.addEventListener('click', toggleEditMode);
  queryElement('#editDone')?.addEventListener('click', toggleEditMode);
  queryElement('#ltools')?.addEventListener('click', (e) => {
    const tool = (e.target as Element).closest<HTMLElement>('[data-tool]')?.dataset.tool;
    if (tool && EDITOR_TOOLS.some((t) => t.key === tool)) chooseTool(tool as EditorTool);
  });
  onNumber('#ambient', 'input', setDarkness);
  onNumber('#srcRadius', 'input', setLightRadius);
  queryElement('#srcDel')?.addEventListener('click', () => {
    const light = selectedLight();
    if (light) deleteLight(light);
  });
  queryElement('#clearWalls')?.addEventListener('click', clearWalls);
  queryElement('#demoMap')?.addEventListener('click', () => routines.placeDemoCrypt());
  const canvas = queryElement('#cv');
  canvas?.addEventListener('dblclick', () => {
    if (ui.editMode) endWallChain();
  });
  canvas?.addEventListener('contextmenu', () => {
    if (ui.editMode) endWallChain();
  });
  window.addEventListener('keydown', onKeyDown);
  // A pending corner goes first; with none, Escape leaves the editor, as the edit button does.
  onEscape('gesture', () => {
    if (!ui.wallStart) return false;
    endWallChain();
    return true;
  });
  onEscape('panel', () => {
    if (!ui.editMode) return false;
    toggleEditMode();
    return true;
  });
}
