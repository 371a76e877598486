// The campaign's members with their names, who of them is connected now, and the chips and the
// banner that show it.
import { escapeHtml, queryElement } from '../core/helpers';
import { NET, session, type Member } from '../core/session';
import { renderWhisperTargets } from '../dice/speakers';
import { backendClient } from './backend';
import { leaveRemovedCampaign, wasRemoved } from './exclusion';
import { linkUp } from './link';

/** What a member whose profile has no name is called. */
export const DEFAULT_MEMBER_NAME = 'Joueur';
const GM_AWAY_TEXT =
  'Le maître du jeu n’est pas connecté. Ta fiche est bien enregistrée, mais tes déplacements sur la carte ne le seront qu’en sa présence.';

interface MemberRow {
  user_id?: unknown;
  role?: unknown;
  profiles?: { name?: unknown } | null;
}

function memberOf(row: MemberRow): Member | null {
  if (typeof row.user_id !== 'string') return null;
  const name = typeof row.profiles?.name === 'string' && row.profiles.name ? row.profiles.name : DEFAULT_MEMBER_NAME;
  return { user_id: row.user_id, role: row.role === 'gm' ? 'gm' : 'player', name };
}

export async function loadMembers(): Promise<void> {
  const campaignId = session.currentCampaign?.id;
  let members: Member[] = [];
  if (backendClient && campaignId) {
    const { data, error } = await backendClient.from('members').select('user_id,role,profiles(name)').eq('campaign', campaignId);
    if (error) console.error(error);
    else members = ((data ?? []) as MemberRow[]).map(memberOf).filter((member): member is Member => member !== null);
    if (!error && wasRemoved(members)) {
      leaveRemovedCampaign();
      return;
    }
  }
  NET.members = members;
  renderPresence();
}

function chipHtml(member: Member): string {
  const present = NET.online.has(member.user_id);
  const classes = ['pchip', present ? 'on' : '', member.role === 'gm' ? 'gm' : ''].filter(Boolean).join(' ');
  return `<span class="${classes}" title="${present ? 'En ligne' : 'Hors ligne'}"><i></i>${escapeHtml(member.name)}${member.role === 'gm' ? ' · MJ' : ''}</span>`;
}

export function renderPresence(): void {
  const list = queryElement('#whoOn');
  if (!list) return;
  const ordered = [...NET.members.filter((m) => m.role === 'gm'), ...NET.members.filter((m) => m.role !== 'gm')];
  list.innerHTML = ordered.map(chipHtml).join('');
  const banner = queryElement('#gmAway');
  if (banner) {
    const gm = NET.members.find((m) => m.role === 'gm');
    // With the link down, the connection line says why nobody shows as present.
    const away = session.role === 'player' && !session.spectator && !!gm && linkUp() && !NET.online.has(gm.user_id);
    banner.textContent = away ? GM_AWAY_TEXT : '';
    banner.hidden = !away;
  }
  renderWhisperTargets();
}

export function chatMembers(): { id: string; name: string; role: string }[] {
  return NET.members.map((m) => ({ id: m.user_id, name: m.name, role: m.role }));
}

export function isMemberPresent(userId: string): boolean {
  return NET.online.has(userId);
}
