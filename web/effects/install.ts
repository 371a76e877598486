// Start-up of the effects: token effects and frames for the board and the sheet, the area-effect
// engine, its tool and panel, and the aims that follow an action's roll.
import { provideRoutine } from '../core/routines';
import { forwardRoutines, lateModule } from '../core/late-modules';
import { getSheetToken, queryElement } from '../core/helpers';
import { registerToolHandler, TOOL_HANDLER_ORDER } from '../board/toolDispatch';
import { setDead, stampGmTouch, toggleTokenEffect, tokenEffectChipsHtml, tokenEffectsHtml, handleTokenEffectInput } from './tokenEffects';
import { drawTokenEffectsOver, drawTokenEffectsUnder } from './tokenEffectDraw';
import { wornEffects } from './tokenParticles';
import { drawableArea, engine, playVfx } from './effectPlays';
import { drawEffectsLate } from './lateEngine';
import { validateEffectArea, vfxHitTest } from './effectGeometry';
import { drawAimPreview, receiveVfx, receiveVfxAdd, receiveVfxDel, vfxToolHandler } from './vfxTool';
import { bindVfxPanel, dismissEffectTool, refreshVfxList } from './vfxPanel';
import { actionVfxFieldsHtml, aim, aimActionVfx, wrapActionRoutines, type EffectAction } from './aim';
import { defaultFramePickerHtml, drawTokenFrame, fetchWornFrames, frameScale, framePickerHtml, handleFrameInput, importFrame, svgFrameUrl, tokenFrameExtent } from './frames';
import { SVG_FRAMES } from './frameArt';
import { VFX } from './catalogue';
import { changeTable, onTableChange } from '../core/table-changes';

const loadCropper = lateModule(() => import('./cropper'), (cropper) => cropper.bindCropper());

export function install(): void {
  provideRoutine('toggleTokenEffect', toggleTokenEffect);
  provideRoutine('tokenEffectChipsHtml', tokenEffectChipsHtml);
  provideRoutine('setDead', setDead);
  provideRoutine('playVfx', (area) => {
    const checked = drawableArea(area);
    if (checked) playVfx(checked);
  });
  provideRoutine('vfxCatalogue', () => VFX);
  provideRoutine('aim', (token, action) => {
    if (action && typeof action === 'object') aim(token, action as EffectAction);
  });
  provideRoutine('generatedFrames', () => Object.keys(SVG_FRAMES).map((key) => [key, svgFrameUrl(key), frameScale(`b:${key}`)]));
  provideRoutine('stampGmTouch', stampGmTouch);
  provideRoutine('drawTokenEffectsUnder', drawTokenEffectsUnder);
  provideRoutine('drawTokenEffectsOver', drawTokenEffectsOver);
  provideRoutine('wearsTokenEffects', (token) => wornEffects(token).length > 0);
  provideRoutine('tokenEffectsHtml', tokenEffectsHtml);
  provideRoutine('handleEffectControl', (event) => handleTokenEffectInput(event, getSheetToken()) || handleFrameInput(event, getSheetToken()));
  provideRoutine('drawTokenFrame', drawTokenFrame);
  provideRoutine('tokenFrameExtent', tokenFrameExtent);
  provideRoutine('framePickerHtml', framePickerHtml);
  provideRoutine('defaultFramePickerHtml', defaultFramePickerHtml);
  // The portrait cropper shows only once a portrait is chosen: its code comes then.
  forwardRoutines(['openCropper', 'recropPortrait'], loadCropper);
  provideRoutine('drawVfx', drawEffectsLate);
  provideRoutine('vfxHitTest', (mark, p) => {
    const area = validateEffectArea(mark);
    return !!area && vfxHitTest(area, p.x, p.y);
  });
  provideRoutine('receiveVfx', receiveVfx);
  provideRoutine('receiveVfxAdd', receiveVfxAdd);
  provideRoutine('receiveVfxDel', receiveVfxDel);
  provideRoutine('dismissEffectTool', dismissEffectTool);
  provideRoutine('aimActionVfx', (token, action) => aimActionVfx(token, action as EffectAction));
  provideRoutine('actionEffectFieldsHtml', actionVfxFieldsHtml);
  engine.aimPreview = drawAimPreview;
  registerToolHandler(TOOL_HANDLER_ORDER.vfx, vfxToolHandler);
  bindVfxPanel();
  onTableChange((change) => {
    if (change.marks || change.scene || change.whole) refreshVfxList();
    if (change.whole || change.scene) fetchWornFrames();
  });
  queryElement('#frameFile')?.addEventListener('change', (event) => void importFrame(event));
  document.addEventListener('click', chooseDefaultFrame);
  // The rolls are wrapped once every feature has installed its own, whatever the order of start-up.
  queueMicrotask(wrapActionRoutines);
}

/** A button of the settings' default-frame grid. */
function chooseDefaultFrame(event: MouseEvent): void {
  const button = (event.target as Element | null)?.closest<HTMLElement>('[data-deframe]');
  if (!button) return;
  changeTable({ settings: true }, (table) => {
    table.defFrame = button.dataset.deframe ?? '';
  });
  button.parentElement?.querySelectorAll('[data-deframe]').forEach((b) => b.setAttribute('aria-pressed', String(b === button)));
}
