// The cropper's view: a 300-unit square with a 250-unit medallion whose square starts 25 units
// in; the image is placed by its top-left corner (x, y) and its scale s (view units per pixel).

export const CROP_VIEW = 300;
export const CROP_CIRCLE = 250;
export const CROP_MARGIN = 25;
export const MAX_ZOOM_FACTOR = 5;

export interface PortraitCrop {
  sx: number;
  sy: number;
  sw: number;
}

export interface CropView {
  w: number;
  h: number;
  minS: number;
  s: number;
  x: number;
  y: number;
}

/** The image always covers the medallion's square. */
export function clampCrop(v: CropView): void {
  const W = v.w * v.s;
  const H = v.h * v.s;
  v.x = Math.min(CROP_MARGIN, Math.max(CROP_MARGIN + CROP_CIRCLE - W, v.x));
  v.y = Math.min(CROP_MARGIN, Math.max(CROP_MARGIN + CROP_CIRCLE - H, v.y));
}

const usable = (crop: PortraitCrop | null | undefined): crop is PortraitCrop =>
  !!crop && [crop.sx, crop.sy, crop.sw].every((n) => typeof n === 'number' && Number.isFinite(n)) && crop.sw > 0 && crop.sx >= 0 && crop.sy >= 0;

/** Opens on the stored square when it is sound, else centred at the smallest scale. */
export function initialCropView(w: number, h: number, crop: PortraitCrop | null | undefined): CropView {
  const minS = CROP_CIRCLE / Math.min(w, h);
  const v: CropView = { w, h, minS, s: minS, x: 0, y: 0 };
  if (usable(crop)) {
    v.s = Math.min(MAX_ZOOM_FACTOR * minS, Math.max(minS, CROP_CIRCLE / crop.sw));
    v.x = CROP_MARGIN - crop.sx * v.s;
    v.y = CROP_MARGIN - crop.sy * v.s;
  } else {
    v.x = (CROP_VIEW - w * minS) / 2;
    v.y = (CROP_VIEW - h * minS) / 2;
  }
  clampCrop(v);
  return v;
}

/** Zooms keeping the view point (fx, fy) over the same image point. */
export function zoomCropView(v: CropView, scale: number, fx: number, fy: number): void {
  const next = Math.min(MAX_ZOOM_FACTOR * v.minS, Math.max(v.minS, scale));
  v.x = fx - ((fx - v.x) * next) / v.s;
  v.y = fy - ((fy - v.y) * next) / v.s;
  v.s = next;
  clampCrop(v);
}

export function sliderValue(v: CropView): number {
  return Math.round(((v.s / v.minS - 1) / (MAX_ZOOM_FACTOR - 1)) * 100);
}

export function sliderScale(v: CropView, value: number): number {
  return v.minS * (1 + (value / 100) * (MAX_ZOOM_FACTOR - 1));
}

/** The square of the source under the medallion's square. */
export function cropOf(v: CropView): PortraitCrop {
  return { sx: (CROP_MARGIN - v.x) / v.s, sy: (CROP_MARGIN - v.y) / v.s, sw: CROP_CIRCLE / v.s };
}
