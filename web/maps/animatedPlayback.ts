// Playing a stored animation for the board: a looping muted video, a GIF decoded frame by frame
// into one canvas, or, without a decoder, an image the page keeps animating out of sight.
import { requestBoardFrame } from '../core/board-frames';

export type AnimatedKind = 'gif' | 'video';

/** How often a video asks whether its map or backdrop is gone. */
export const VIDEO_GONE_CHECK_MS = 4000;
const MIN_FRAME_MS = 20;
const DEFAULT_FRAME_MS = 100;

/** A GIF frame's display time: its own (given in microseconds), never under 20 ms, 100 ms without one. */
export function gifFrameDelay(durationMicros: number | null | undefined): number {
  if (!durationMicros || !Number.isFinite(durationMicros) || durationMicros <= 0) return DEFAULT_FRAME_MS;
  return Math.max(MIN_FRAME_MS, durationMicros / 1000);
}

/** An address for the source: a stored file gets an object address, to revoke when playback ends. */
function sourceAddress(source: string | Blob): { url: string; revoke: () => void } {
  if (typeof source === 'string') return { url: source, revoke: () => {} };
  const url = URL.createObjectURL(source);
  return { url, revoke: () => URL.revokeObjectURL(url) };
}

function playVideo(url: string, revoke: () => void, onReady: (el: HTMLVideoElement) => void, isGone: () => boolean): void {
  const video = document.createElement('video');
  video.crossOrigin = 'anonymous';
  video.muted = true;
  video.loop = true;
  video.playsInline = true;
  video.autoplay = true;
  video.preload = 'auto';
  // Autoplay may be refused until the user has touched the page; the first press starts it.
  const resume = () => {
    if (video.paused) void video.play().catch(() => {});
  };
  video.addEventListener(
    'loadeddata',
    () => {
      onReady(video);
      void video.play().catch(() => {});
    },
    { once: true },
  );
  document.addEventListener('pointerdown', resume);
  const timer = setInterval(() => {
    if (!isGone()) return;
    clearInterval(timer);
    document.removeEventListener('pointerdown', resume);
    video.pause();
    video.removeAttribute('src');
    video.load();
    revoke();
  }, VIDEO_GONE_CHECK_MS);
  video.src = url;
}

async function gifBytes(source: string | Blob): Promise<ArrayBuffer> {
  if (typeof source !== 'string') return source.arrayBuffer();
  const response = await fetch(source);
  if (!response.ok) throw new Error(`GIF introuvable (${response.status})`);
  return response.arrayBuffer();
}

/** Decodes frame after frame into one canvas, each paced by its own duration; false when it cannot. */
async function playGif(source: string | Blob, onReady: (el: HTMLCanvasElement) => void, isGone: () => boolean): Promise<boolean> {
  if (typeof ImageDecoder === 'undefined') return false;
  let decoder: ImageDecoder | null = null;
  try {
    decoder = new ImageDecoder({ data: await gifBytes(source), type: 'image/gif' });
    await decoder.tracks.ready;
    const count = decoder.tracks.selectedTrack?.frameCount ?? 1;
    const first = (await decoder.decode({ frameIndex: 0 })).image;
    const canvas = document.createElement('canvas');
    canvas.width = first.displayWidth;
    canvas.height = first.displayHeight;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('pas de contexte 2D');
    ctx.drawImage(first, 0, 0);
    first.close();
    onReady(canvas);
    const running = decoder;
    let index = 0;
    const step = async () => {
      if (isGone()) {
        running.close();
        return;
      }
      const started = performance.now();
      let delay = DEFAULT_FRAME_MS;
      try {
        const frame = (await running.decode({ frameIndex: index })).image;
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(frame, 0, 0);
        requestBoardFrame();
        delay = gifFrameDelay(frame.duration);
        frame.close();
        index = (index + 1) % Math.max(1, count);
      } catch {
        index = 0;
      }
      setTimeout(() => void step(), Math.max(0, delay - (performance.now() - started)));
    };
    void step();
    return true;
  } catch (err) {
    console.warn('GIF non décodé, l’image animée du navigateur prend le relais', err);
    decoder?.close();
    return false;
  }
}

/**
 * Without a decoder the browser animates an image element only while it is in the page: it is
 * kept there, tiny and transparent, until the animation is gone.
 */
function playHeldImage(url: string, revoke: () => void, onReady: (el: HTMLImageElement) => void, isGone: () => boolean): void {
  const img = new Image();
  img.crossOrigin = 'anonymous';
  img.alt = '';
  img.style.cssText = 'position:fixed;left:0;top:0;width:2px;height:2px;opacity:0.01;pointer-events:none;z-index:-1';
  img.onload = () => onReady(img);
  document.body.appendChild(img);
  const timer = setInterval(() => {
    if (!isGone()) return;
    clearInterval(timer);
    img.remove();
    img.removeAttribute('src');
    revoke();
  }, VIDEO_GONE_CHECK_MS);
  img.src = url;
}

/** Plays the animation; onReady gets what the board draws, isGone says when to stop. */
export async function startAnimatedImage(
  source: string | Blob,
  kind: AnimatedKind,
  onReady: (el: HTMLVideoElement | HTMLCanvasElement | HTMLImageElement) => void,
  isGone: () => boolean,
): Promise<void> {
  if (kind === 'gif' && (await playGif(source, onReady, isGone))) return;
  const { url, revoke } = sourceAddress(source);
  if (kind === 'video') playVideo(url, revoke, onReady, isGone);
  else playHeldImage(url, revoke, onReady, isGone);
}
