// The side column's tab bar, shared by every tab that fills the column.
import { state, ui } from '../core/state';
import { session } from '../core/session';
import { queryElement } from '../core/helpers';
import { tokensSeenThroughFog } from '../vision/tokenSight';

export const SIDE_TABS: readonly (readonly [key: string, label: string])[] = [
  ['fiche', 'Fiche'],
  ['group', 'Groupe'],
  ['beasts', 'Compendium'],
  ['journal', 'Journal'],
];

/**
 * Tokens of the board shown to this view: hidden ones are left out of the players' view, and a
 * player or spectator lists only what his board shows through the fog.
 */
export function shownBoardTokens() {
  const playersView = session.role === 'player' || ui.playerView;
  return tokensSeenThroughFog(playersView ? state.tokens.filter((t) => !t.hidden) : state.tokens);
}

export function sideTabsHtml(): string {
  const count = shownBoardTokens().length;
  const buttons = SIDE_TABS.map(([key, label]) => {
    const extra = key === 'group' ? ` <small class="stcount">${count} jeton${count > 1 ? 's' : ''}</small>` : '';
    return `<button type="button" data-tab="${key}" aria-pressed="${ui.sideTab === key}">${label}${extra}</button>`;
  });
  return `<nav class="stabs" aria-label="Onglets">${buttons.join('')}</nav>`;
}

/** What a tab shows until its own panel is installed: the tab bar over an empty area. */
export function renderTabStandIn(): void {
  const side = queryElement('#side');
  if (side) side.innerHTML = `${sideTabsHtml()}<div class="scroll"></div>`;
}
