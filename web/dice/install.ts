// Start-up of the dice and the chat: handlers, the tray, the dice layer of the board, the
// routines other features call through the registry, and the views of the table they keep.
import '../style/dice.css';
import '../style/combat.css';
import { BOARD_LAYER_ORDER, registerBoardLayer } from '../core/board-layers';
import { queryElement } from '../core/helpers';
import { provideRoutine, routines } from '../core/routines';
import { onTableChange, touchesTokens } from '../core/table-changes';
import { bindCritSounds, critSoundsHtml, playCritSound, refreshCritRows } from './critSounds';
import { bindDiceSound, playDiceSound, setDiceSounds } from './diceSound';
import { clearChat, postSystemLine, renderFeed, showSystemLine } from './chatFeed';
import { bindChatMenu } from './chatMenu';
import { bindFeedFade } from './feedFade';
import { bindComposer, bindDiceBar } from './diceBar';
import { drawDiceRoll } from './diceThrow';
import { rollAttack } from './rolls';
import { chooseSpeakerToken, renderSpeakers } from './speakers';
import { bindCombatBar, combatBarShows, renderCombatBar } from './combatBar';
import { setInitiative, submitInitiative } from './initiative';
import { renderDiceTray } from './tray';
import { bindGroupRoll } from './groupRollPop';
import { bindHandouts, loadHandoutThumbs, showHandout } from './handouts';
import { bindShortcuts, renderShortcutBar } from './shortcutBar';
import { bindOrderScroll, showOrderStart } from './orderScroll';

export function install(): void {
  provideRoutine('renderFeed', renderFeed);
  provideRoutine('renderDiceTray', renderDiceTray);
  provideRoutine('showSystemLine', showSystemLine);
  provideRoutine('postSystemLine', postSystemLine);
  provideRoutine('rollAttack', rollAttack);
  provideRoutine('playDiceSound', playDiceSound);
  provideRoutine('playCritSound', playCritSound);
  provideRoutine('critSoundsHtml', critSoundsHtml);
  provideRoutine('setDiceSounds', setDiceSounds);
  provideRoutine('renderCombatBar', renderCombatBar);
  provideRoutine('submitInitiative', submitInitiative);
  provideRoutine('setInitiative', setInitiative);
  provideRoutine('renderShortcutBar', renderShortcutBar);
  provideRoutine('renderSpeakers', renderSpeakers);
  provideRoutine('chooseSpeakerToken', chooseSpeakerToken);
  provideRoutine('fillImageThumbs', loadHandoutThumbs);
  provideRoutine('openImageViewer', (key, title) => void showHandout({ key, title }));
  registerBoardLayer(BOARD_LAYER_ORDER.diceRoll, drawDiceRoll);

  bindDiceBar();
  bindComposer();
  bindCombatBar();
  queryElement('#clearChat')?.addEventListener('click', () => void clearChat());
  bindOrderScroll();
  const feed = queryElement('#feed');
  if (feed) {
    bindChatMenu(feed);
    bindFeedFade(feed);
  }
  bindDiceSound();
  bindCritSounds();
  bindGroupRoll();
  bindHandouts();
  bindShortcuts();
  renderDiceTray();
  renderSpeakers();
  onTableChange((change) => {
    // The speakers are tokens by name; their list redraws the shortcut bar, whose buttons are the
    // speaking token's and the game master's.
    if (change.whole || touchesTokens(change)) renderSpeakers();
    else if (change.settings) renderShortcutBar();
    if (change.whole || change.settings) refreshCritRows();
    if (combatBarShows(change)) {
      routines.renderCombatBar();
      if (change.order) showOrderStart();
    }
  });
}
