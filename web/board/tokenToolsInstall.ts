// Start-up of what acts on one token from the board: its menu, its keys, targets and verdicts,
// hit points from the chat and the movement meter.
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { provideRoutine } from '../core/routines';
import { queryElement } from '../core/helpers';
import { drawMovementMeter, markTurnStart } from './movementMeter';
import { clearTargets, drawTargets, evaluateTargets, getTargets } from './targets';
import { onApplyClick, targetResultsHtml } from './targetVerdicts';
import { bindTokenMenu, openTokenMenu } from './tokenMenu';
import { bindTokenKeys } from './tokenKeys';
import { stowForPlayer } from './tokenRemoval';

export function installTokenTools(): void {
  registerBoardLayer(BOARD_LAYER_ORDER.movementMeter, drawMovementMeter);
  registerBoardLayer(BOARD_LAYER_ORDER.targets, drawTargets);
  provideRoutine('openTokenMenu', (token, event) => openTokenMenu(token, event));
  provideRoutine('getTargets', getTargets);
  provideRoutine('evaluateTargets', evaluateTargets);
  provideRoutine('targetResultsHtml', targetResultsHtml);
  provideRoutine('markTurnStart', markTurnStart);
  provideRoutine('stowForPlayer', stowForPlayer);
  bindTokenMenu();
  bindTokenKeys();
  queryElement('#feed')?.addEventListener('click', onApplyClick);
  queryElement('#targetChip')?.addEventListener('click', (e) => {
    if ((e.target as Element | null)?.closest('#targetClear')) clearTargets();
  });
}
