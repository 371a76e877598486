// Map images and the backdrop loaded back from the image store into memory for the board.
import { escapeHtml } from '../core/helpers';
import { requestBoardFrame } from '../core/board-frames';
import { routines } from '../core/routines';
import { state } from '../core/state';
import { imageStore } from './imageStore';
import { startAnimatedImage } from './animatedPlayback';
import { isAssetKeyUsed } from './mapImport';
import type { DeepReadonly } from '../model/readonly';
import type { MapTile } from './types';

export type MapImage = HTMLImageElement | HTMLCanvasElement | HTMLVideoElement;
export type MapImageEntry = MapImage | { loading: true };

/** Images arrive while the board stands still: each one that does draws the board again. */
class MapImageCache extends Map<string, MapImageEntry> {
  override set(key: string, entry: MapImageEntry): this {
    requestBoardFrame();
    return super.set(key, entry);
  }
}

export const mapImageCache = new MapImageCache();

let backdropElement: MapImage | null = null;
export const backdropState = {
  get element(): MapImage | null {
    return backdropElement;
  },
  set element(element: MapImage | null) {
    backdropElement = element;
    requestBoardFrame();
  },
};

/** Fixed key of a legacy backdrop, meant by a backdrop value of true. */
export const LEGACY_BACKDROP_KEY = 'backdrop';

export function isImageReady(entry: MapImageEntry | null | undefined): entry is MapImage {
  // Not `'loading' in entry`: every image element has a `loading` property of its own.
  if (!(entry instanceof HTMLElement)) return false;
  if (entry instanceof HTMLVideoElement) return entry.videoWidth > 0;
  if (entry instanceof HTMLImageElement) return entry.naturalWidth > 0;
  return entry.width > 0;
}

function decode(data: unknown): Promise<HTMLImageElement | null> {
  const src = typeof data === 'string' ? data : data instanceof Blob ? URL.createObjectURL(data) : null;
  if (!src) return Promise.resolve(null);
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = src;
  });
}

export function loadMapImage(map: DeepReadonly<MapTile>): void {
  const key = map.key;
  if (map.kind === 'demo' || !key || mapImageCache.has(key)) return;
  mapImageCache.set(key, { loading: true });
  let fullShown = false;
  if (map.pv) {
    void imageStore.get(key + '-p').then(decode).then((img) => {
      if (img && !fullShown && mapImageCache.has(key)) mapImageCache.set(key, img);
    });
  }
  void imageStore.get(key).then(async (data) => {
    if (data === null) {
      routines.showSystemLine(`L’image de la carte <b>${escapeHtml(map.name)}</b> n’a pas été retrouvée dans ce navigateur.`);
      return;
    }
    if (map.anim) {
      if (typeof data !== 'string' && !(data instanceof Blob)) return;
      // Playback ends once no scene places this file any more; its stopped player leaves the
      // cache too, so that a map brought back by undo starts a new one.
      let player: MapImage | null = null;
      await startAnimatedImage(
        data,
        map.anim,
        (el) => {
          fullShown = true;
          player = el;
          if (mapImageCache.has(key)) mapImageCache.set(key, el);
        },
        () => {
          if (isAssetKeyUsed(key)) return false;
          if (player && mapImageCache.get(key) === player) mapImageCache.delete(key);
          return true;
        },
      );
      return;
    }
    const img = await decode(data);
    if (img) {
      fullShown = true;
      mapImageCache.set(key, img);
    }
  });
}

export function backdropKey(): string | null {
  const b = state.backdrop;
  if (b === true) return LEGACY_BACKDROP_KEY;
  return typeof b === 'string' && b ? b : null;
}

/** Which backdrop the element shows (its file and kind): another one in the table is loaded, the same one kept. */
let shownBackdrop: string | null = null;

function backdropIdentity(): string {
  return `${backdropKey() ?? ''} ${state.backdropAnim ?? ''}`;
}

/** The board's backdrop from now on: the board is drawn again with it. */
function setBackdrop(element: MapImage | null): void {
  backdropState.element = element;
  requestBoardFrame();
}

/** The backdrop element, from a picture this page already holds (none for no backdrop): nothing is read back. */
export function showBackdropElement(element: MapImage | null): void {
  shownBackdrop = backdropIdentity();
  setBackdrop(element);
}

export function loadBackdrop(): void {
  shownBackdrop = backdropIdentity();
  setBackdrop(null);
  const key = backdropKey();
  if (!key) return;
  const kind = state.backdropAnim;
  void imageStore.get(key).then(async (data) => {
    if (kind && (typeof data === 'string' || data instanceof Blob)) {
      await startAnimatedImage(
        data,
        kind,
        (el) => {
          if (backdropKey() === key) setBackdrop(el);
        },
        () => backdropKey() !== key,
      );
      return;
    }
    const img = await decode(data);
    if (img && backdropKey() === key) setBackdrop(img);
  });
}

/**
 * After the table changed under them (a table coming in, another scene): the placed maps' images
 * not loaded yet, and the backdrop when it is another one than shown.
 */
export function reloadMapImages(): void {
  for (const map of state.maps ?? []) if (map) loadMapImage(map);
  if (backdropIdentity() !== shownBackdrop) loadBackdrop();
}
