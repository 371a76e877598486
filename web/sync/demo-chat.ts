// The chat of a first local visit: the crypt's opening, a few minutes old.
import { postChatMessage } from '../dice/chatFeed';
import { rollFormula } from '../dice/formula';
import { speakerFor } from '../dice/speakers';
import { state } from '../core/state';

/** The first line is dated this long ago; the next ones a minute apart. */
export const DEMO_CHAT_AGE_MS = 360_000;
const DEMO_CHAT_STEP_MS = 60_000;

export async function postDemoChat(now: number = Date.now()): Promise<void> {
  const t0 = now - DEMO_CHAT_AGE_MS;
  await postChatMessage({
    type: 'sys',
    html: 'La crypte s’éclaire à la lueur des torches. Une porte attend d’être ouverte au sud-est.',
    t: t0,
  });
  await postChatMessage({
    type: 'msg',
    sp: null,
    text: 'Vous descendez les marches humides de la crypte. Une odeur de suie et de chien mouillé vous prend à la gorge. Au loin, des voix aiguës se disputent.',
    t: t0 + DEMO_CHAT_STEP_MS,
  });
  const selene = state.tokens.find((token) => token.name === 'Sélène');
  const roll = selene ? rollFormula('1d20+5') : null;
  if (!selene || !roll) return;
  await postChatMessage({
    type: 'roll',
    sp: speakerFor(selene.id),
    title: 'Perception',
    parts: [{ label: 'Compétence', total: roll.total, dice: roll.dice, nat: roll.nat, detail: roll.detail }],
    t: t0 + 2 * DEMO_CHAT_STEP_MS,
  });
}
