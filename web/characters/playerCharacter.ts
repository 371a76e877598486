// The player-character mark: who follows the party and sees for the fog.
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { changeToken } from './tokenChange';

const NPC_DEFAULT_COLOR = '#7d2018';
const PC_DEFAULT_COLOR = '#2f5aa8';

export function setPlayerCharacter(token: ReadonlyToken | undefined, pj: boolean): void {
  if (!token || !!token.pj === pj) return;
  changeToken(token.id, { fog: true }, (t) => {
    t.pj = pj;
    // A token still wearing the other kind's default colour takes its new kind's.
    if (pj && t.color === NPC_DEFAULT_COLOR) t.color = PC_DEFAULT_COLOR;
    else if (!pj && t.color === PC_DEFAULT_COLOR) t.color = NPC_DEFAULT_COLOR;
  });
  routines.showSystemLine(`<strong>${escapeHtml(token.name)}</strong> devient ${pj ? 'un personnage joueur' : 'un PNJ'}.`);
}
