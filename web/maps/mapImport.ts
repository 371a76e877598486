// Reading, downscaling and encoding image files into the store: maps and the backdrop.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { changeTable } from '../core/table-changes';
import { session } from '../core/session';
import { CELL_SIZE, state, ui } from '../core/state';
import { fitView } from '../board/canvas';
import { makeId } from '../common/assetKeys';
import { allMapsBounds } from '../common/mapGeometry';
import { imageStore } from './imageStore';
import { backdropKey, LEGACY_BACKDROP_KEY, loadBackdrop, loadMapImage, mapImageCache, showBackdropElement } from './mapImages';
import { animatedKind, importAnimatedMap, oversizeText } from './animatedImport';
import type { AnimatedKind } from './animatedPlayback';
import { showToast } from '../core/toast';
import type { MapTile } from './types';

export const MAP_MAX_SIDE = 3200;
export const BACKDROP_MAX_SIDE = 2400;
export const PREVIEW_MAX_SIDE = 640;
export const IMAGE_QUALITY = 0.85;
export const PREVIEW_QUALITY = 0.7;
const LARGE_MAP_KIB = 1500;
const MAP_NAME_MAX = 40;
const UNREADABLE_TOAST = 'Ce fichier n’a pas pu être lu';

export const webpSupported: boolean = (() => {
  if (typeof document === 'undefined') return false;
  try {
    const c = document.createElement('canvas');
    c.width = c.height = 1;
    return c.toDataURL('image/webp').startsWith('data:image/webp');
  } catch {
    return false;
  }
})();

export function encodeCanvas(canvas: HTMLCanvasElement, quality = IMAGE_QUALITY): string {
  return webpSupported ? canvas.toDataURL('image/webp', Math.max(0.5, quality - 0.04)) : canvas.toDataURL('image/jpeg', quality);
}

/** Width and height after fitting the longer side within `longest`; never enlarged. */
export function fittedSize(w: number, h: number, longest: number): [number, number] {
  const k = Math.min(1, longest / Math.max(w, h));
  return [Math.round(w * k), Math.round(h * k)];
}

export function downscaleCanvas(canvas: HTMLCanvasElement, longest: number): HTMLCanvasElement {
  if (Math.max(canvas.width, canvas.height) <= longest) return canvas;
  const [w, h] = fittedSize(canvas.width, canvas.height, longest);
  const out = document.createElement('canvas');
  out.width = w;
  out.height = h;
  out.getContext('2d')?.drawImage(canvas, 0, 0, w, h);
  return out;
}

/** Calls back with the decoded image scaled to fit `longest`; a file that is no image is reported instead. */
export function readImageFile(file: Blob, longest: number, callback: (canvas: HTMLCanvasElement) => void): void {
  const reader = new FileReader();
  reader.onload = () => {
    const img = new Image();
    img.onload = () => {
      if (!img.naturalWidth || !img.naturalHeight) return reportUnreadableFile();
      const [w, h] = fittedSize(img.naturalWidth, img.naturalHeight, longest);
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      canvas.getContext('2d')?.drawImage(img, 0, 0, w, h);
      callback(canvas);
    };
    img.onerror = reportUnreadableFile;
    img.src = String(reader.result);
  };
  reader.onerror = reportUnreadableFile;
  reader.readAsDataURL(file);
}

/** A chosen file that is neither an image nor a readable animation: said, and nothing changes. */
export function reportUnreadableFile(): void {
  showToast(UNREADABLE_TOAST);
  routines.showSystemLine('Ce fichier n’a pas pu être lu : choisis une image, un GIF, ou une vidéo MP4 ou WebM.');
}

/** The file name without its last extension, runs of "_" and "-" as one space, at most 40 characters. */
export function mapNameFromFile(fileName: string, fallback = 'Carte'): string {
  const name = fileName.replace(/\.[^.]*$/, '').replace(/[_-]+/g, ' ').slice(0, MAP_NAME_MAX);
  return name || fallback;
}

/**
 * Where a new map of w × h lands: one cell to the right of the maps already placed, level with their
 * top, so that it covers none of them; on an empty board, centred under the canvas's centre. On a
 * grid corner when the grid is on.
 */
export function newMapPosition(canvasWidth: number, canvasHeight: number, w: number, h: number): { x: number; y: number } {
  const { view } = ui;
  const placed = allMapsBounds(state);
  let x = placed ? placed.x + placed.w + CELL_SIZE : (canvasWidth / 2 - view.x) / view.s - w / 2;
  let y = placed ? placed.y : (canvasHeight / 2 - view.y) / view.s - h / 2;
  if (state.grid) {
    x = Math.round(x / CELL_SIZE) * CELL_SIZE;
    y = Math.round(y / CELL_SIZE) * CELL_SIZE;
  }
  return { x, y };
}

export function boardSize(): { width: number; height: number } {
  const cv = queryElement<HTMLCanvasElement>('#cv');
  const rect = cv?.getBoundingClientRect();
  return { width: rect?.width || window.innerWidth, height: rect?.height || window.innerHeight };
}

export function addMapFromFile(file: File): void {
  readImageFile(file, MAP_MAX_SIDE, (canvas) => {
    const key = makeId('img');
    const data = encodeCanvas(canvas, IMAGE_QUALITY);
    const { width, height } = boardSize();
    const { x, y } = newMapPosition(width, height, canvas.width, canvas.height);
    const name = mapNameFromFile(file.name);
    const map: MapTile = { id: makeId('t'), key, kind: 'img', name, x, y, w: canvas.width, h: canvas.height, scale: 1, ambient: 0, pv: true };
    void imageStore.put(key + '-p', encodeCanvas(downscaleCanvas(canvas, PREVIEW_MAX_SIDE), PREVIEW_QUALITY));
    const size = Math.round((data.length * 0.75) / 1024);
    if (size > LARGE_MAP_KIB) {
      routines.showSystemLine(
        `Carte compressée à ${Math.round(size / 100) / 10} Mo : elle peut mettre quelques secondes à arriver chez les joueurs (un aperçu s’affiche en attendant).`,
      );
    }
    const img = new Image();
    img.onload = () => mapImageCache.set(key, img);
    img.src = data;
    void imageStore.put(key, data).then((ok) => {
      if (!ok) routines.showSystemLine('Cette carte n’a pas pu être enregistrée dans ce navigateur ; elle disparaîtra au rechargement.');
    });
    placeNewMap(
      map,
      `La carte <b>${escapeHtml(name)}</b> est posée sur le plateau. Glisse-la pour la placer, et règle sa largeur en cases et son obscurité.`,
    );
  });
}

/** A new map joins the board chosen, with the editor's map tool on to place it; the first is framed. */
export function placeNewMap(map: MapTile, line: string): void {
  if (map.anim) loadMapImage(map);
  ui.selectedMapId = map.id;
  if (!ui.editMode) {
    ui.editMode = true;
    ui.fogBrushMode = false;
  }
  ui.editorTool = 'map';
  ui.wallStart = null;
  changeTable({ maps: true, geometry: true }, (table) => void (table.maps ??= []).push(map));
  // The board is framed again with the new map, which lands beside the others.
  fitView();
  routines.showSystemLine(line);
}

export function setBackdropFromFile(file: File): void {
  const kind = animatedKind(file);
  if (kind) return void setAnimatedBackdrop(file, kind);
  readImageFile(file, BACKDROP_MAX_SIDE, (canvas) => {
    const data = encodeCanvas(canvas, IMAGE_QUALITY);
    const key = makeId('bk');
    void imageStore.put(key, data).then((ok) => {
      if (!ok) routines.showSystemLine('Le fond n’a pas pu être enregistré dans ce navigateur ; il disparaîtra au rechargement.');
    });
    const img = new Image();
    img.onload = () => {
      if (state.backdrop === key) showBackdropElement(img);
    };
    img.src = data;
    changeTable({ maps: true }, (table) => {
      table.backdrop = key;
      delete table.backdropAnim;
    });
    routines.showSystemLine('Un nouveau fond de table est installé.');
  });
}

/** An animated backdrop is stored as it is, after the same size limit as an animated map. */
async function setAnimatedBackdrop(file: File, kind: AnimatedKind): Promise<void> {
  const refusal = oversizeText(file.size);
  if (refusal) return showToast(refusal);
  const key = makeId('bk');
  if (!(await imageStore.put(key, file))) {
    routines.showSystemLine('Ce fond animé n’a pas pu être enregistré.');
    return;
  }
  changeTable({ maps: true }, (table) => {
    table.backdrop = key;
    table.backdropAnim = kind;
  });
  loadBackdrop();
  routines.showSystemLine('Un fond de table animé est installé.');
}

/** Whether the displayed table or any of its scenes still uses the key as a map or backdrop. */
export function isAssetKeyUsed(key: string): boolean {
  const uses = (holder: { maps?: unknown; backdrop?: unknown }) =>
    (holder.backdrop === true ? LEGACY_BACKDROP_KEY : holder.backdrop) === key ||
    (Array.isArray(holder.maps) && holder.maps.some((m: MapTile | null) => m?.key === key));
  return uses(state) || (state.scenes ?? []).some((scene) => scene && uses(scene));
}

/**
 * Deletes a removed map's or backdrop's file once nothing refers to it. In local mode the undo
 * steps and the stored versions are this browser's only way back to a removed map: a file they
 * still refer to stays, or undoing the removal would bring back a map without its picture.
 */
export function releaseStoredFile(key: string): void {
  if (isAssetKeyUsed(key)) return;
  if (session.role === 'local' && routines.isAssetKeyHeld(key)) return;
  void imageStore.del(key);
  void imageStore.del(key + '-p');
  mapImageCache.delete(key);
}

export function removeBackdrop(): void {
  const key = backdropKey();
  changeTable({ maps: true }, (table) => {
    table.backdrop = false;
    delete table.backdropAnim;
  });
  showBackdropElement(null);
  if (key) releaseStoredFile(key);
}

/** Binds the hidden file inputs of the map editor and the map panel. */
export function bindMapInputs(): void {
  const input = (id: string, onFile: (file: File) => void) => {
    const el = queryElement<HTMLInputElement>(id);
    el?.addEventListener('change', () => {
      const file = el.files?.[0];
      el.value = '';
      if (file) onFile(file);
    });
  };
  input('#mapfile', (file) => (animatedKind(file) ? void importAnimatedMap(file) : addMapFromFile(file)));
  input('#backfile', setBackdropFromFile);
}
