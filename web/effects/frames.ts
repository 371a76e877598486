// Token frames: the bitmap frame, the frames the page draws, and frames imported for the table
// or for one character; the picker of the sheet's tracking section and the table's default.
import { escapeHtml, getSheetToken, ownsToken, safeImageUrl, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state, ui } from '../core/state';
import { showToast } from '../core/toast';
import { changeTable, changeToken } from '../core/table-changes';
import { requestBoardFrame } from '../core/board-frames';
import { makeId } from '../common/assetKeys';
import type { FrameRef, TokenFrame } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import type { Token } from '../model/token';
import { SVG_FRAMES } from './frameArt';
import { readDataUrl } from '../core/files';

export const DEFAULT_FRAME_REF = 'b:base';
export const FRAME_SIZE_FACTOR = 1.25;
export const BITMAP_FRAMES: Readonly<Record<string, { label: string; src: string; scale: number }>> = {
  base: { label: 'Base', src: '/cadres/base.png', scale: 0.92 },
};
const FRAME_K_MIN = 0.8;
const FRAME_K_MAX = 1.7;
/** Imported frames are kept at most this wide or high. */
export const FRAME_IMPORT_MAX_PX = 512;

const frameImageCache = new Map<string, HTMLImageElement>();

export function resolveFrameRef(token: ReadonlyToken): FrameRef {
  if (Object.hasOwn(token, 'frame')) return typeof token.frame === 'string' ? token.frame : '';
  return typeof state.defFrame === 'string' ? state.defFrame : DEFAULT_FRAME_REF;
}

const builtInKey = (ref: string) => (ref.startsWith('b:') ? ref.slice(2) : null);

export function svgFrameUrl(key: string): string {
  const [, body, p] = SVG_FRAMES[key] ?? ['', '', 0];
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${-p} ${-p} ${200 + 2 * p} ${200 + 2 * p}">${body}</svg>`;
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
}

const svgUrls = new Map<string, string>();

export function frameImageUrl(ref: FrameRef): string | null {
  if (!ref) return null;
  const key = builtInKey(ref);
  if (key === null) return ref;
  if (Object.hasOwn(BITMAP_FRAMES, key)) return BITMAP_FRAMES[key].src;
  if (!Object.hasOwn(SVG_FRAMES, key)) return null;
  let url = svgUrls.get(key);
  if (!url) svgUrls.set(key, (url = svgFrameUrl(key)));
  return url;
}

export function frameScale(ref: FrameRef): number {
  const key = builtInKey(ref);
  if (key === null) return 1;
  if (Object.hasOwn(BITMAP_FRAMES, key)) return BITMAP_FRAMES[key].scale;
  const p = Object.hasOwn(SVG_FRAMES, key) ? SVG_FRAMES[key][2] : 0;
  return (200 + 2 * p) / 200;
}

/** The token's frame size factor; a peer's value outside the editor's range is brought into it. */
export function frameFactor(token: ReadonlyToken): number {
  const k = Number(token.frameK);
  if (!Number.isFinite(k) || k === 0) return 1;
  return Math.min(FRAME_K_MAX, Math.max(FRAME_K_MIN, k));
}

/** Side of the frame's square, px, for a disc of radius R. */
export function frameSide(token: ReadonlyToken, R: number): number {
  return R * 2 * FRAME_SIZE_FACTOR * frameScale(resolveFrameRef(token)) * frameFactor(token);
}

/** Each reference's image: the board asks for every token's frame at every frame, and checking an address parses it. */
const imagesByRef = new Map<FrameRef, HTMLImageElement>();
/** A table can name any number of imported frames; the lookup starts again beyond this. */
const MAX_REFS_KEPT = 500;

/** The loaded image of a frame, or null until it has loaded (and for ever when it cannot). */
export function frameImage(ref: FrameRef): HTMLImageElement | null {
  const image = imagesByRef.get(ref) ?? frameImageOf(ref);
  if (!image) return null;
  if (!imagesByRef.has(ref)) {
    if (imagesByRef.size >= MAX_REFS_KEPT) imagesByRef.clear();
    imagesByRef.set(ref, image);
  }
  return image.complete && image.naturalWidth > 0 ? image : null;
}

function frameImageOf(ref: FrameRef): HTMLImageElement | null {
  const url = safeImageUrl(frameImageUrl(ref));
  if (!url) return null;
  let image = frameImageCache.get(url);
  if (!image) {
    image = new Image();
    image.onload = () => requestBoardFrame();
    // The board draws without waiting for it: a token drawn before its frame is in shows bare.
    image.fetchPriority = 'high';
    image.src = url;
    frameImageCache.set(url, image);
  }
  return image;
}

/** Starts fetching the frames the table's tokens wear as the table comes in, before the board first draws them. */
export function fetchWornFrames(): void {
  for (const token of state.tokens) frameImage(resolveFrameRef(token));
}

export function tokenFrameExtent(token: ReadonlyToken, R: number): { ref: string; reach: number } | null {
  const ref = resolveFrameRef(token);
  return frameImage(ref) ? { ref, reach: frameSide(token, R) / 2 } : null;
}

export function drawTokenFrame(ctx: CanvasRenderingContext2D, token: ReadonlyToken, cx: number, cy: number, R: number): void {
  const image = frameImage(resolveFrameRef(token));
  if (!image) return;
  const s = frameSide(token, R);
  ctx.drawImage(image, cx - s / 2, cy - s / 2, s, s);
}

function myFrames(token: ReadonlyToken): readonly DeepReadonly<TokenFrame>[] {
  const sheet = token.sheet as { myFrames?: unknown } | undefined;
  return Array.isArray(sheet?.myFrames) ? (sheet.myFrames as TokenFrame[]) : [];
}

function tile(ref: string, label: string, current: string, image: string | null, removableId?: string): string {
  const src = image ? safeImageUrl(image) : null;
  const inner = src ? `<img src="${escapeHtml(src)}" alt="">` : '<span>Aucun</span>';
  const del = removableId ? `<i data-framedel="${escapeHtml(removableId)}" title="Retirer ce cadre de la liste">×</i>` : '';
  return `<button type="button" class="frm" data-frame="${escapeHtml(ref)}" aria-pressed="${ref === current}" title="${escapeHtml(label)}">${inner}${del}</button>`;
}

const FRAME_HELP =
  'Cadre à importer : image <b>carrée</b> en <b>PNG à fond transparent</b>, idéalement <b>512 × 512 px</b>, avec un trou rond au centre d’environ <b>410 px</b> de diamètre (80 % de la largeur) où passe le portrait. ' +
  'Pour un jeton tout prêt (portrait et cadre fusionnés), tu peux utiliser <a href="https://rolladvantage.com/tokenstamp/" target="_blank" rel="noopener noreferrer">TokenStamp</a>, puis importer le résultat comme <b>Portrait</b>, sans cadre.';

export function framePickerHtml(token: ReadonlyToken): string {
  const gm = session.role !== 'player';
  const manager = gm || ownsToken(token);
  const current = resolveFrameRef(token);
  let grid = tile('', 'Aucun cadre', current, null) + tile(DEFAULT_FRAME_REF, BITMAP_FRAMES.base.label, current, BITMAP_FRAMES.base.src);
  for (const key of Object.keys(SVG_FRAMES)) grid += tile(`b:${key}`, SVG_FRAMES[key][0], current, frameImageUrl(`b:${key}`));
  for (const f of state.frames ?? []) grid += tile(f.src, f.name, current, f.src, gm ? f.id : undefined);
  for (const f of myFrames(token)) grid += tile(f.src, f.name, current, f.src, manager ? f.id : undefined);
  if (manager) grid += '<label class="frm add" for="frameFile" title="Importer un cadre (image PNG au centre transparent)">+</label>';
  let html = `<div class="frames"><span class="frl">Cadre</span><div class="frgrid">${grid}</div>`;
  if (manager) html += `<p class="legend frhelp">${FRAME_HELP}</p>`;
  if (current) html += `<label class="field frk">Taille du cadre <input type="range" data-framek min="80" max="170" step="5" value="${Math.round(frameFactor(token) * 100)}"></label>`;
  return html + '</div>';
}

export function handleFrameInput(event: Event, token: ReadonlyToken | undefined): boolean {
  if (!token) return false;
  const target = event.target as HTMLElement | null;
  if (!target) return false;
  const changeThisToken = (change: (t: Token) => void, save = true) => changeToken(token.id, {}, change, { save });
  if (event.type === 'click') {
    const del = target.closest<HTMLElement>('[data-framedel]');
    if (del) {
      event.preventDefault();
      event.stopPropagation();
      const id = del.dataset.framedel;
      changeTable({ settings: true, tokens: [token.id] }, (table) => {
        if (session.role !== 'player' && table.frames) table.frames = table.frames.filter((f) => f.id !== id);
        const own = tokenToChange(table, token.id)?.sheet as { myFrames?: TokenFrame[] } | undefined;
        if (own && Array.isArray(own.myFrames)) own.myFrames = own.myFrames.filter((f) => f.id !== id);
      });
      return true;
    }
    const pick = target.closest<HTMLElement>('[data-frame]');
    if (!pick) return false;
    changeThisToken((t) => (t.frame = pick.dataset.frame ?? ''));
    return true;
  }
  const input = target as HTMLInputElement;
  if (input.dataset?.framek === undefined) return false;
  // The slider shows the size while it moves; its release saves it.
  changeThisToken((t) => (t.frameK = Number(input.value) / 100 || 1), event.type === 'change');
  return true;
}

/** Never enlarged; the larger side at most 512 px. */
export function frameImportSize(width: number, height: number): { w: number; h: number } {
  const k = Math.min(1, FRAME_IMPORT_MAX_PX / Math.max(width, height));
  return { w: Math.round(width * k), h: Math.round(height * k) };
}


function decode(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => (image.naturalWidth > 0 ? resolve(image) : reject(new Error('empty')));
    image.onerror = () => reject(new Error('undecodable'));
    image.src = url;
  });
}

export async function importFrame(event: Event): Promise<void> {
  const input = event.target as HTMLInputElement;
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  const token = getSheetToken();
  const player = session.role === 'player';
  if (player && (!token || !ownsToken(token))) return;
  let image: HTMLImageElement;
  try {
    image = await decode(await readDataUrl(file));
  } catch {
    showToast('Image illisible');
    return;
  }
  const { w, h } = frameImportSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  canvas.getContext('2d')!.drawImage(image, 0, 0, w, h);
  const png = canvas.toDataURL('image/png');
  const id = makeId('fr');
  let src: string | null = png;
  if (session.role !== 'local') src = await routines.publishImage(id, png);
  if (!src) return;
  const frame: TokenFrame = { id, name: file.name.replace(/\.[^.]*$/, ''), src };
  // The open sheet's token wears the new frame at once.
  const wearer = token && ui.sheetTokenId === token.id ? token.id : null;
  changeTable({ settings: !player, tokens: token ? [token.id] : [] }, (table) => {
    const own = token ? tokenToChange(table, token.id) : undefined;
    if (player && own?.sheet) {
      const sheet = own.sheet as { myFrames?: TokenFrame[] };
      sheet.myFrames = [...(Array.isArray(sheet.myFrames) ? sheet.myFrames : []), frame];
    } else if (!player) table.frames = [...(table.frames ?? []), frame];
    if (own && own.id === wearer) own.frame = src;
  });
  showToast('Cadre ajouté');
}

/** The settings' grid of the table's default frame; players' own frames are not offered. */
export function defaultFramePickerHtml(): string {
  const current = typeof state.defFrame === 'string' ? state.defFrame : DEFAULT_FRAME_REF;
  const button = (ref: string, label: string, image: string | null) => {
    const src = image ? safeImageUrl(image) : null;
    return `<button type="button" class="frm" data-deframe="${escapeHtml(ref)}" aria-pressed="${ref === current}" title="${escapeHtml(label)}">${src ? `<img src="${escapeHtml(src)}" alt="">` : '<span>Aucun</span>'}</button>`;
  };
  let html = button('', 'Aucun', null) + button(DEFAULT_FRAME_REF, BITMAP_FRAMES.base.label, BITMAP_FRAMES.base.src);
  for (const key of Object.keys(SVG_FRAMES)) html += button(`b:${key}`, SVG_FRAMES[key][0], frameImageUrl(`b:${key}`));
  for (const f of state.frames ?? []) html += button(f.src, f.name, f.src);
  return `<div class="frgrid deff">${html}</div>`;
}
