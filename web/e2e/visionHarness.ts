// A bare board for the vision and map layers, drawn in world pixels with view {0, 0, 1}: loaded
// into a blank page by the vision browser tests and the fog benchmark.
import { routines } from '../core/routines';
import { state, ui } from '../core/state';
import { fillDemoCrypt } from '../maps/demoTable';
import '../maps/setup';
import { buildFog, fogState } from '../vision/fog';
import '../vision/setup';
import { invalidateGeometry, visionSignals } from '../vision/signals';

const canvas = document.createElement('canvas');
canvas.width = 1216;
canvas.height = 960;
document.body.append(canvas);
const ctx = canvas.getContext('2d', { willReadFrequently: true }) as CanvasRenderingContext2D;

/** One frame of the vision layers in the board's order; `layers` picks some, all when absent. */
function render(time: number, layers?: string[]): void {
  const on = (name: string) => !layers || layers.includes(name);
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  if (on('backdrop')) routines.drawBackdrop(ctx, time);
  ctx.setTransform(ui.view.s, 0, 0, ui.view.s, ui.view.x, ui.view.y);
  if (on('maps')) routines.drawMaps(ctx, time);
  if (on('grid')) routines.drawGrid(ctx, time);
  if (on('doors')) routines.drawDoors(ctx, time);
  if (on('lights')) routines.drawLightLayer(ctx, time);
  if (on('icons')) routines.drawLightIcons(ctx, time);
  if (on('fog')) routines.updateFog(ctx, time);
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}

function pixel(x: number, y: number): number[] {
  return Array.from(ctx.getImageData(x, y, 1, 1).data);
}

Object.assign(window, {
  harness: { state, ui, render, pixel, fillDemoCrypt, invalidateGeometry, visionSignals, buildFog, fogState, canvas },
});
