// Handouts: the game master shows an image to the whole table. The file is downscaled and
// stored, a chat line carries its key, and the viewer opens for everybody as the line arrives;
// the line stays in the feed as a thumbnail that reopens it.
import { queryElement, safeImageUrl } from '../core/helpers';
import { showToast } from '../core/toast';
import { isAssetKey, makeId } from '../common/assetKeys';
import { imageStore } from '../maps/imageStore';
import { encodeCanvas, fittedSize } from '../maps/mapImport';
import { postChatMessage } from './chatFeed';
import { readDataUrl } from '../core/files';

export const HANDOUT_MAX_SIDE = 1600;
export const HANDOUT_QUALITY = 0.85;
const TITLE_MAX = 60;
const DEFAULT_ALT = 'Image montrée par le maître du jeu';
const DEFAULT_SHOWER = 'Le maître du jeu';

/** The file's name without its last extension, each run of "-" and "_" one blank, at most 60 characters. */
export function handoutTitle(fileName: string): string {
  return fileName
    .replace(/\.[^.]*$/, '')
    .replace(/[-_]+/g, ' ')
    .trim()
    .slice(0, TITLE_MAX);
}


function decodeImage(source: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => (img.naturalWidth && img.naturalHeight ? resolve(img) : reject(new Error('image vide')));
    img.onerror = () => reject(new Error('décodage'));
    img.src = source;
  });
}

/** The image re-encoded with its longer side at most `longest`; rejects when it cannot be read. */
export async function downscaleImageFile(file: Blob, longest = HANDOUT_MAX_SIDE, quality = HANDOUT_QUALITY): Promise<string> {
  const img = await decodeImage(await readDataUrl(file));
  const [w, h] = fittedSize(img.naturalWidth, img.naturalHeight, longest);
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('canvas');
  ctx.drawImage(img, 0, 0, w, h);
  return encodeCanvas(canvas, quality);
}

export async function showImageFile(file: File): Promise<void> {
  showToast('Envoi de l’image…');
  let data: string;
  try {
    data = await downscaleImageFile(file);
  } catch {
    showToast('Image illisible');
    return;
  }
  const key = makeId('show');
  // A refused upload has already said why; nothing is posted then.
  if (!(await imageStore.put(key, data))) return;
  await postChatMessage({ type: 'img', key, title: handoutTitle(file.name), sp: null });
}

/**
 * The stored picture of a handout line, ready for an image source. A key that is not an asset
 * key comes from a forged line: it is never looked up.
 */
async function handoutSource(key: string): Promise<string | null> {
  if (!isAssetKey(key)) return null;
  return safeImageUrl(await imageStore.get(key));
}

export async function showHandout(handout: { key: string; title?: string; sp?: { name?: string } | null }): Promise<void> {
  const source = await handoutSource(handout.key);
  const dialog = queryElement('#handout');
  const img = queryElement<HTMLImageElement>('#hoImg');
  if (!source || !dialog || !img) return;
  const title = handout.title ?? '';
  img.src = source;
  img.alt = title || DEFAULT_ALT;
  queryElement('#hoTitle')!.textContent = title;
  queryElement('#hoBy')!.textContent = `${handout.sp?.name || DEFAULT_SHOWER} montre à la table`;
  dialog.hidden = false;
}

export function closeHandout(): void {
  const dialog = queryElement('#handout');
  if (dialog) dialog.hidden = true;
  queryElement<HTMLImageElement>('#hoImg')?.removeAttribute('src');
}

export function loadHandoutThumbs(root: Element): void {
  for (const button of root.querySelectorAll<HTMLElement>('[data-hkey]')) {
    const img = button.querySelector('img');
    if (!img || img.hasAttribute('src')) continue;
    void handoutSource(button.dataset.hkey ?? '').then((source) => {
      if (source) img.src = source;
      else button.classList.add('missing');
    });
  }
}

export function bindHandouts(): void {
  const picker = queryElement<HTMLInputElement>('#showFile');
  queryElement('#showBtn')?.addEventListener('click', () => picker?.click());
  picker?.addEventListener('change', () => {
    const file = picker.files?.[0];
    // Cleared at once, so that choosing the same file again still counts as a change.
    picker.value = '';
    if (file) void showImageFile(file);
  });
  const dialog = queryElement('#handout');
  queryElement('#hoClose')?.addEventListener('click', closeHandout);
  dialog?.addEventListener('click', (e) => {
    if (e.target === dialog) closeHandout();
  });
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && dialog && !dialog.hidden) closeHandout();
  });
  queryElement('#feed')?.addEventListener('click', (e) => {
    const thumb = (e.target as Element).closest<HTMLElement>('[data-hkey]');
    if (thumb) void showHandout({ key: thumb.dataset.hkey ?? '', title: thumb.dataset.htitle ?? '' });
  });
}
