// The map section of the editor: the list of placed maps, the chosen map's name, size, turn,
// order and removal, the backdrop's removal and emptying the whole board.
import { escapeHtml, queryElement } from '../core/helpers';
import { CELL_SIZE, state, ui } from '../core/state';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import { mapAngle, mapBounds } from '../vision/mapGeometry';
import { itemsOnMap } from './mapContents';
import { releaseStoredFile, removeBackdrop } from './mapImport';
import { findMap } from './mapTool';
import { rotateMapTo, setMapScale, turnMap, type TurnKind } from './mapTransforms';
import type { MapTile } from './types';

const MAP_NAME_MAX = 40;
const CLEAR_ARM_MS = 3000;
const CLEAR_LABEL = 'Vider le plateau';
const CLEAR_CONFIRM_LABEL = 'Confirmer : tout retirer ?';
const EMPTY_BOARD_TEXT = 'Le plateau est vide. Ajoute une carte, ou joue directement sur le fond de table.';

/** Time of the arming click of #clearBoard, 0 when not armed. */
let clearBoardArmedAt = 0;

function cellsText(map: DeepReadonly<MapTile>): string {
  const b = mapBounds(map);
  return `${Math.round(b.w / CELL_SIZE)} × ${Math.round(b.h / CELL_SIZE)} cases`;
}

function setText(selector: string, text: string): void {
  const el = queryElement(selector);
  if (el) el.textContent = text;
}

/** A field the user is typing in or dragging keeps what the user gave it. */
export function setValueUnlessFocused(selector: string, value: string): void {
  const input = queryElement<HTMLInputElement>(selector);
  if (input && document.activeElement !== input) input.value = value;
}

export function renderMapPanel(): void {
  const list = queryElement('#mapList');
  const maps = state.maps ?? [];
  const selected = findMap(ui.selectedMapId);
  if (list) {
    list.innerHTML = maps.length
      ? [...maps]
          .reverse()
          .map(
            (m) =>
              `<button type="button" class="mi" data-map="${escapeHtml(m.id)}" aria-pressed="${m === selected}">` +
              `<span>${escapeHtml(m.name)}</span><small>${cellsText(m)}</small></button>`,
          )
          .join('')
      : `<p class="mapempty">${EMPTY_BOARD_TEXT}</p>`;
  }
  const percent = Math.round(100 * (selected ? (selected.ambient ?? state.ambient) : state.ambient));
  setText('#ambLbl', `Obscurité · ${selected ? selected.name : 'toutes les cartes'}`);
  setText('#ambientV', `${percent} %`);
  setValueUnlessFocused('#ambient', String(percent));
  const props = queryElement('#mapProps');
  if (props) props.hidden = !selected;
  const backDel = queryElement('#backDel');
  if (backDel) backDel.hidden = !state.backdrop;
  if (!selected) return;
  const angle = Math.round(mapAngle(selected));
  setText('#scaleV', `${Math.round(selected.scale * 100)} %`);
  setText('#angV', `${angle}°`);
  setValueUnlessFocused('#mapAng', String(angle));
  setValueUnlessFocused('#mapScale', String(Math.round(selected.scale * 100)));
  setValueUnlessFocused('#mapCells', String(Math.round(mapBounds(selected).w / CELL_SIZE)));
  setValueUnlessFocused('#mapName', selected.name);
}

/** A list of the table without the items taken off the board with a map. */
function without<T>(list: T[] | null, removed: readonly unknown[]): T[] {
  return (list ?? []).filter((item) => !removed.includes(item));
}

function removeMap(map: DeepReadonly<MapTile>): void {
  const items = itemsOnMap(map);
  ui.selectedMapId = null;
  ui.selectedLightId = null;
  changeTable({ maps: true, geometry: true, lights: true, marks: true }, (table) => {
    table.walls = without(table.walls, items.walls);
    table.doors = without(table.doors, items.doors);
    table.sources = without(table.sources, items.sources);
    table.marks = without(table.marks, items.marks);
    table.maps = without(table.maps, [map]);
  });
  if (map.key) releaseStoredFile(map.key);
  routines.showSystemLine(`La carte <b>${escapeHtml(map.name)}</b> est retirée du plateau, avec ses murs et ses lumières.`);
}

function clearBoard(): void {
  const keys = (state.maps ?? []).map((m) => m.key).filter((k): k is string => !!k);
  ui.selectedMapId = null;
  ui.selectedLightId = null;
  changeTable({ maps: true, geometry: true, lights: true, marks: true, fog: true }, (table) => {
    table.maps = [];
    table.walls = [];
    table.doors = [];
    table.sources = [];
    table.marks = [];
    table.revealed = {};
  });
  for (const key of keys) releaseStoredFile(key);
  routines.showSystemLine('Le plateau est vidé. Il ne reste que le fond de table et les jetons.');
}

/** A first click arms the button for 3 s; a second one within that time empties the board. */
function onClearBoard(button: HTMLElement): void {
  const now = Date.now();
  if (clearBoardArmedAt && now - clearBoardArmedAt <= CLEAR_ARM_MS) {
    clearBoardArmedAt = 0;
    button.textContent = CLEAR_LABEL;
    clearBoard();
    return;
  }
  const armedAt = (clearBoardArmedAt = now);
  button.textContent = CLEAR_CONFIRM_LABEL;
  setTimeout(() => {
    if (clearBoardArmedAt !== armedAt) return;
    clearBoardArmedAt = 0;
    button.textContent = CLEAR_LABEL;
  }, CLEAR_ARM_MS);
}

function moveInList(map: DeepReadonly<MapTile>, front: boolean): void {
  changeTable({ maps: true, geometry: true }, (table) => {
    const moved = (table.maps ?? []).find((m) => m === map);
    if (!moved) return;
    const rest = without(table.maps, [moved]);
    table.maps = front ? [...rest, moved] : [moved, ...rest];
  });
}

/** Binds a control that acts on the chosen map; nothing happens without one. */
function onSelectedMap<E extends HTMLElement>(selector: string, event: string, act: (map: DeepReadonly<MapTile>, el: E) => void): void {
  const el = queryElement<E>(selector);
  el?.addEventListener(event, () => {
    const map = findMap(ui.selectedMapId);
    if (map) act(map, el);
  });
}

export function bindMapPanel(): void {
  queryElement('#mapList')?.addEventListener('click', (e) => {
    const id = (e.target as Element).closest<HTMLElement>('[data-map]')?.dataset.map;
    if (!id || !findMap(id)) return;
    ui.selectedMapId = id;
    ui.editorTool = 'map';
    ui.wallStart = null;
    routines.renderMapEditor();
  });
  onSelectedMap<HTMLInputElement>('#mapScale', 'input', (map, el) => setMapScale(map, Number(el.value) / 100));
  onSelectedMap<HTMLInputElement>('#mapCells', 'change', (map, el) => {
    const n = Number(el.value);
    if (n >= 2) setMapScale(map, (n * CELL_SIZE) / (mapBounds(map).w / map.scale));
    renderMapPanel();
  });
  onSelectedMap<HTMLInputElement>('#mapName', 'input', (map, el) => {
    changeTable({ maps: true }, (table) => {
      const named = table.maps?.find((m) => m === map);
      if (named) named.name = el.value.slice(0, MAP_NAME_MAX) || 'Carte';
    });
  });
  onSelectedMap<HTMLInputElement>('#mapAng', 'input', (map, el) => {
    const angle = Number(el.value);
    if (!Number.isFinite(angle)) return;
    rotateMapTo(map, angle, angle % 90 === 0);
    setText('#angV', `${Math.round(mapAngle(map))}°`);
  });
  // The turn followed the field live: its end saves it.
  onSelectedMap('#mapAng', 'change', () => changeTable({ maps: true, geometry: true }));
  document.querySelectorAll<HTMLElement>('[data-mapturn]').forEach((b) =>
    b.addEventListener('click', () => {
      const map = findMap(ui.selectedMapId);
      if (map) turnMap(map, b.dataset.mapturn as TurnKind);
    }),
  );
  onSelectedMap('#mapFront', 'click', (map) => moveInList(map, true));
  onSelectedMap('#mapBack', 'click', (map) => moveInList(map, false));
  onSelectedMap('#mapDel', 'click', removeMap);
  const clear = queryElement('#clearBoard');
  clear?.addEventListener('click', () => onClearBoard(clear));
  queryElement('#backDel')?.addEventListener('click', removeBackdrop);
}
