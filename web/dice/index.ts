// Start-up of the dice and the chat: handlers, the tray, and the routines other modules call
// through the registry.
import '../style/dice.css';
import type { Attack, Token } from '../characters/types';
import { queryElement } from '../core/helpers';
import { provideRoutine } from '../core/routines';
import { postSystemLine, renderFeed, showSystemLine } from './chatFeed';
import { bindChatMenu } from './chatMenu';
import { bindComposer, bindDiceBar } from './diceBar';
import { drawDiceRoll } from './diceThrow';
import { rollAttack } from './rolls';
import { renderSpeakers } from './speakers';
import { renderDiceTray } from './tray';

provideRoutine('renderFeed', renderFeed);
provideRoutine('showSystemLine', showSystemLine);
provideRoutine('postSystemLine', postSystemLine);
provideRoutine('rollAttack', (...args: unknown[]) => rollAttack(args[0] as Token, args[1] as Attack));
provideRoutine('drawDiceRoll', drawDiceRoll);

bindDiceBar();
bindComposer();
const feed = queryElement('#feed');
if (feed) bindChatMenu(feed);
renderDiceTray();
renderSpeakers();
