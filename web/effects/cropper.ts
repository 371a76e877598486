// The portrait cropper: move and zoom an image under a round medallion, then cut a 220 px
// portrait, keeping the source and the cut so that it can be cropped again later.
import { escapeHtml, queryElement, safeImageUrl, tokenToChange, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { showToast } from '../core/toast';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { encodeCanvas } from '../maps/mapImport';
import { portraitCache } from '../characters/portraits';
import { CROP_CIRCLE, CROP_VIEW, clampCrop, cropOf, initialCropView, sliderScale, sliderValue, zoomCropView, type CropView, type PortraitCrop } from './cropGeometry';

export const PORTRAIT_PX = 220;
const PORTRAIT_QUALITY = 0.86;
const WHEEL_STEP = 1.08;

interface CropState extends CropView {
  t: ReadonlyToken;
  im: HTMLImageElement;
  src: string;
  isNew: boolean;
  busy: boolean;
  drag: { px: number; py: number; x: number; y: number } | null;
}

let crop: CropState | null = null;

const canvas = () => queryElement<HTMLCanvasElement>('#cropCv');

export function drawCrop(): void {
  const cv = canvas();
  const ctx = cv?.getContext('2d');
  if (!crop || !cv || !ctx) return;
  const k = cv.width / CROP_VIEW;
  ctx.setTransform(k, 0, 0, k, 0, 0);
  ctx.fillStyle = '#1d1814';
  ctx.fillRect(0, 0, CROP_VIEW, CROP_VIEW);
  ctx.drawImage(crop.im, crop.x, crop.y, crop.w * crop.s, crop.h * crop.s);
  ctx.fillStyle = 'rgba(15,9,4,.68)';
  ctx.beginPath();
  ctx.rect(0, 0, CROP_VIEW, CROP_VIEW);
  ctx.arc(150, 150, CROP_CIRCLE / 2, 0, Math.PI * 2, true);
  ctx.fill();
  const rim = ctx.createLinearGradient(25, 25, 275, 275);
  rim.addColorStop(0, '#f6dc92');
  rim.addColorStop(0.45, '#b98a3b');
  rim.addColorStop(1, '#5a3d13');
  ctx.strokeStyle = rim;
  ctx.lineWidth = 6;
  ctx.beginPath();
  ctx.arc(150, 150, 128, 0, Math.PI * 2);
  ctx.stroke();
}

function showSlider(): void {
  const slider = queryElement<HTMLInputElement>('#cropZoom');
  if (slider && crop) slider.value = String(sliderValue(crop));
}

export function openCropper(token: ReadonlyToken, image: HTMLImageElement, source: string, previous: PortraitCrop | null | undefined, isNew: boolean): void {
  const w = image.naturalWidth || image.width;
  const h = image.naturalHeight || image.height;
  if (!(w > 0 && h > 0)) return;
  crop = { ...initialCropView(w, h, previous), t: token, im: image, src: source, isNew, busy: false, drag: null };
  showSlider();
  const who = queryElement('#cropWho');
  if (who) who.textContent = String(token.name ?? '');
  const wrap = queryElement('#cropWrap');
  if (wrap) wrap.hidden = false;
  drawCrop();
  setTimeout(() => queryElement('#cropOk')?.focus());
}

export function closeCropper(): void {
  // An upload under way finishes first: closing now would lose the portrait it is storing.
  if (crop?.busy) return;
  const wrap = queryElement('#cropWrap');
  if (wrap) wrap.hidden = true;
  crop = null;
}

export function cropPoint(event: { clientX: number; clientY: number }): { x: number; y: number } {
  const r = canvas()!.getBoundingClientRect();
  return { x: ((event.clientX - r.left) * CROP_VIEW) / r.width, y: ((event.clientY - r.top) * CROP_VIEW) / r.height };
}

function zoomCrop(scale: number, fx: number, fy: number): void {
  if (!crop) return;
  zoomCropView(crop, scale, fx, fy);
  showSlider();
  drawCrop();
}

/** A data URL goes to the online store under a fresh key; a URL already there passes unchanged. */
async function published(value: string): Promise<string | null> {
  if (!value.startsWith('data:')) return value;
  return routines.publishImage(makeId('pt'), value);
}

export async function confirmCrop(): Promise<void> {
  const state = crop;
  if (!state || state.busy) return;
  const cut = cropOf(state);
  const out = document.createElement('canvas');
  out.width = out.height = PORTRAIT_PX;
  out.getContext('2d')!.drawImage(state.im, cut.sx, cut.sy, cut.sw, cut.sw, 0, 0, PORTRAIT_PX, PORTRAIT_PX);
  let portrait: string | null = encodeCanvas(out, PORTRAIT_QUALITY);
  let source: string | null = state.src;
  if (session.role !== 'local') {
    const ok = queryElement<HTMLButtonElement>('#cropOk');
    state.busy = true;
    if (ok) {
      ok.disabled = true;
      ok.textContent = 'Envoi…';
    }
    [portrait, source] = await Promise.all([published(portrait), published(source)]);
    state.busy = false;
    if (ok) {
      ok.disabled = false;
      ok.textContent = 'Valider';
    }
    if (!portrait) {
      showToast('Le portrait n’a pas pu être envoyé, réessaie');
      return;
    }
    source ??= portrait;
  }
  const id = state.t.id;
  portraitCache.delete(id);
  changeTable({ tokens: [id] }, (table) => {
    const token = tokenToChange(table, id);
    if (!token) return;
    token.img = portrait;
    token.imgSrc = source;
    token.crop = cut;
  });
  routines.showSystemLine(`<strong>${escapeHtml(state.t.name)}</strong> ${state.isNew ? 'a un nouveau portrait' : 'a un portrait recadré'}.`);
  closeCropper();
}

export function recropPortrait(token: ReadonlyToken): void {
  const src = safeImageUrl(token.imgSrc);
  if (!src) return;
  const image = new Image();
  image.crossOrigin = 'anonymous';
  image.onload = () => openCropper(token, image, String(token.imgSrc), token.crop ?? null, false);
  image.src = src;
}

function onKeyDown(event: KeyboardEvent): void {
  if (!crop) return;
  if (event.key === 'Escape') {
    event.stopImmediatePropagation();
    event.preventDefault();
    closeCropper();
  } else if (event.key === 'Enter') {
    event.stopImmediatePropagation();
    event.preventDefault();
    queryElement<HTMLButtonElement>('#cropOk')?.click();
  }
}

export function bindCropper(): void {
  const cv = canvas();
  cv?.addEventListener('pointerdown', (e) => {
    if (!crop) return;
    cv.setPointerCapture?.(e.pointerId);
    const p = cropPoint(e);
    crop.drag = { px: p.x, py: p.y, x: crop.x, y: crop.y };
    cv.style.cursor = 'grabbing';
  });
  cv?.addEventListener('pointermove', (e) => {
    if (!crop?.drag) return;
    const p = cropPoint(e);
    crop.x = crop.drag.x + (p.x - crop.drag.px);
    crop.y = crop.drag.y + (p.y - crop.drag.py);
    clampCrop(crop);
    drawCrop();
  });
  const endDrag = () => {
    if (crop) crop.drag = null;
    if (cv) cv.style.cursor = '';
  };
  cv?.addEventListener('pointerup', endDrag);
  cv?.addEventListener('pointercancel', endDrag);
  cv?.addEventListener(
    'wheel',
    (e) => {
      if (!crop) return;
      e.preventDefault();
      const p = cropPoint(e);
      zoomCrop(e.deltaY < 0 ? crop.s * WHEEL_STEP : crop.s / WHEEL_STEP, p.x, p.y);
    },
    { passive: false },
  );
  queryElement<HTMLInputElement>('#cropZoom')?.addEventListener('input', (e) => {
    if (crop) zoomCrop(sliderScale(crop, Number((e.target as HTMLInputElement).value)), 150, 150);
  });
  queryElement('#cropCancel')?.addEventListener('click', closeCropper);
  queryElement('#cropOk')?.addEventListener('click', () => void confirmCrop());
  // A drag that leaves the canvas keeps the pointer captured there, so its release clicks no veil.
  const wrap = queryElement('#cropWrap');
  wrap?.addEventListener('click', (e) => {
    if (e.target === wrap) closeCropper();
  });
  // Capture on the window: before every other key handler of the page.
  window.addEventListener('keydown', onKeyDown, true);
}
