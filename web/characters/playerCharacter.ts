// The player-character mark: who follows the party and sees for the fog.
import type { Token } from './types';
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { commitChange } from '../core/table-changes';

const NPC_DEFAULT_COLOR = '#7d2018';
const PC_DEFAULT_COLOR = '#2f5aa8';

export function setPlayerCharacter(token: Token | undefined, pj: boolean): void {
  if (!token || !!token.pj === pj) return;
  token.pj = pj;
  // A token still wearing the other kind's default colour takes its new kind's.
  if (pj && token.color === NPC_DEFAULT_COLOR) token.color = PC_DEFAULT_COLOR;
  else if (!pj && token.color === PC_DEFAULT_COLOR) token.color = NPC_DEFAULT_COLOR;
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> devient ${pj ? 'un personnage joueur' : 'un PNJ'}.`);
  commitChange({ fog: true, side: true });
  routines.renderCombatBar();
}
