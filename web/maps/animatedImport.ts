// Recognising, measuring and placing an animated map (GIF, MP4, WebM), stored as it is.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { showToast } from '../core/toast';
import { makeId } from '../common/assetKeys';
import type { AnimatedKind } from './animatedPlayback';
import { imageStore } from './imageStore';
import { boardSize, downscaleCanvas, encodeCanvas, mapNameFromFile, newMapPosition, placeNewMap, PREVIEW_MAX_SIDE, PREVIEW_QUALITY, reportUnreadableFile } from './mapImport';
import type { MapTile } from './types';

export const MIB = 1048576;
export const ANIMATED_MAX_MIB = 45;
export const ANIMATED_WARN_MIB = 8;
/** An animation shows no larger than a still map: its longer side fits this many board pixels. */
const ANIMATED_FIT_SIDE = 3200;

/** "gif", "video" or "" from the file's type, else its name's ending (any case). */
export function animatedKind(file: { type: string; name: string }): AnimatedKind | '' {
  const type = (file.type || '').toLowerCase();
  const name = (file.name || '').toLowerCase();
  if (type === 'image/gif' || name.endsWith('.gif')) return 'gif';
  if (type.startsWith('video/mp4') || type.startsWith('video/webm') || name.endsWith('.mp4') || name.endsWith('.webm')) return 'video';
  return '';
}

/** The toast that refuses a file above the limit, or null when it fits. */
export function oversizeText(bytes: number): string | null {
  const size = bytes / MIB;
  return size > ANIMATED_MAX_MIB ? `Fichier trop lourd (${Math.round(size)} Mo) : ${ANIMATED_MAX_MIB} Mo au maximum` : null;
}

export interface AnimatedProbe {
  w: number;
  h: number;
  poster: HTMLCanvasElement;
}

function posterOf(source: CanvasImageSource, w: number, h: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  try {
    canvas.getContext('2d')?.drawImage(source, 0, 0, w, h);
  } catch {
    // A frame that cannot be drawn leaves a blank poster; the animation itself may still play.
  }
  return canvas;
}

function probeVideo(file: Blob): Promise<AnimatedProbe | null> {
  return new Promise((resolve) => {
    const url = URL.createObjectURL(file);
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'metadata';
    const done = (probe: AnimatedProbe | null) => {
      URL.revokeObjectURL(url);
      video.removeAttribute('src');
      video.load();
      resolve(probe);
    };
    video.onloadeddata = () => done({ w: video.videoWidth, h: video.videoHeight, poster: posterOf(video, video.videoWidth, video.videoHeight) });
    video.onerror = () => done(null);
    video.src = url;
  });
}

async function probeGif(file: Blob): Promise<AnimatedProbe | null> {
  try {
    const bitmap = await createImageBitmap(file);
    const probe = { w: bitmap.width, h: bitmap.height, poster: posterOf(bitmap, bitmap.width, bitmap.height) };
    bitmap.close();
    return probe;
  } catch {
    return null;
  }
}

/** The frame's size and a still of its first frame, or null when the file cannot be read. */
export function probeAnimatedFile(file: Blob, kind: AnimatedKind): Promise<AnimatedProbe | null> {
  return kind === 'video' ? probeVideo(file) : probeGif(file);
}

export async function importAnimatedMap(file: File): Promise<void> {
  const kind = animatedKind(file);
  if (!kind) return reportUnreadableFile();
  // Measured before anything is decoded: a huge file is refused without being read.
  const refusal = oversizeText(file.size);
  if (refusal) return showToast(refusal);
  const probe = await probeAnimatedFile(file, kind);
  if (!probe || !probe.w || !probe.h) return reportUnreadableFile();
  const size = file.size / MIB;
  const key = makeId('img');
  const scale = Math.min(1, ANIMATED_FIT_SIDE / Math.max(probe.w, probe.h));
  const { width, height } = boardSize();
  const { x, y } = newMapPosition(width, height, probe.w * scale, probe.h * scale);
  const name = mapNameFromFile(file.name, 'Carte animée');
  if (size > ANIMATED_WARN_MIB) {
    routines.showSystemLine(
      `Carte animée de ${size.toFixed(1)} Mo : elle peut mettre un moment à arriver chez les joueurs (une image fixe s’affiche en attendant).`,
    );
  }
  showToast('Envoi de la carte animée…');
  await imageStore.put(key + '-p', encodeCanvas(downscaleCanvas(probe.poster, PREVIEW_MAX_SIDE), PREVIEW_QUALITY));
  if (!(await imageStore.put(key, file))) {
    routines.showSystemLine('Cette carte animée n’a pas pu être enregistrée.');
    return;
  }
  const map: MapTile = { id: makeId('t'), key, kind: 'img', anim: kind, name, x, y, w: probe.w, h: probe.h, scale, ambient: 0, pv: true };
  placeNewMap(
    map,
    `La carte animée <b>${escapeHtml(name)}</b> est posée sur le plateau. Glisse-la pour la placer, tourne-la ou règle sa taille comme une carte normale.`,
  );
}
