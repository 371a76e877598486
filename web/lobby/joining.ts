// Joining a campaign by its invitation, and the game master's invitation tools at the table.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { askConfirm } from '../core/confirm';
import { backendClient } from '../sync/backend';
import { cleanInviteCode, inviteLinkFor, newInviteCode } from './invite-code';
import { lobby } from './lobby';
import { errorMessage, navigateQuery, setMsg } from './page';

export const UNKNOWN_CODE_TEXT = 'Ce code d’invitation ne correspond à aucune campagne.';

/** The invitation link of the open campaign; empty without one. */
export function inviteLink(): string {
  const code = session.currentCampaign?.invite;
  return session.currentCampaign && typeof code === 'string' ? inviteLinkFor(code) : '';
}

export async function joinByInvite(input: string): Promise<void> {
  const code = cleanInviteCode(String(input ?? ''));
  if (!code) {
    // Called from an address or the landing page too, where no lobby is on screen yet.
    await lobby('Colle le code ou le lien d’invitation.', true, 'rejoindre');
    return;
  }
  const result = await backendClient?.rpc('join_campaign', { code });
  const id: unknown = result?.data;
  if (!result || result.error || typeof id !== 'string' || !id) {
    await lobby(UNKNOWN_CODE_TEXT, true, 'rejoindre');
    return;
  }
  navigateQuery('?c=' + encodeURIComponent(id));
}

/** The invitation group of the settings' section "Campagne". */
export function inviteGroupHtml(): string {
  const code = String(session.currentCampaign?.invite ?? '');
  return `<div class="gsgroup"><h3>Inviter des joueurs</h3>
<p class="gslead">Envoie ce lien à tes joueurs. Ils créent un compte (ou se connectent) puis arrivent directement à la table.</p>
<div class="gsinvite"><code id="gsLink">${escapeHtml(inviteLink())}</code><button type="button" class="btn sm" id="gsCopy">Copier le lien</button></div>
<p>Code d’invitation : <b class="gscode">${escapeHtml(code)}</b></p>
<div class="gsrow"><button type="button" class="btn ghost sm" id="gsNewCode">Changer le code</button><small>L’ancien lien ne fonctionnera plus. Les joueurs déjà inscrits gardent leur accès.</small></div>
<p id="gsInvMsg" class="gsmsg" role="status"></p></div>`;
}

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export async function copyInviteLink(): Promise<void> {
  if (await copyText(inviteLink())) {
    setMsg('#gsInvMsg', 'Lien copié : colle-le à tes joueurs.');
    return;
  }
  const link = queryElement('#gsLink');
  if (link) window.getSelection()?.selectAllChildren(link);
  setMsg('#gsInvMsg', 'Le lien est sélectionné : copie-le avec Ctrl+C.');
}

/** A new code for the open campaign; `redraw` shows the section again with it. */
export async function changeInviteCode(redraw: () => void): Promise<void> {
  const campaign = session.currentCampaign;
  if (!campaign) return;
  const confirmed = await askConfirm({
    title: 'Changer le code d’invitation ?',
    text: 'Les anciens liens d’invitation ne fonctionneront plus. Les joueurs déjà inscrits gardent leur accès à la campagne.',
    ok: 'Changer le code',
  });
  if (!confirmed) return;
  const code = newInviteCode();
  const result = await backendClient?.from('campaigns').update({ invite: code }).eq('id', campaign.id);
  if (!result || result.error) {
    setMsg('#gsInvMsg', 'Code non changé : ' + errorMessage(result?.error ?? 'pas de connexion au serveur'), true);
    return;
  }
  campaign.invite = code;
  redraw();
  setMsg('#gsInvMsg', 'Nouveau code créé. Envoie le nouveau lien à tes prochains joueurs.');
}

/** The chat header's "Inviter": the link copied when the clipboard lets it, shown to this user only. */
async function onInviteButton(): Promise<void> {
  const link = inviteLink();
  const copied = await copyText(link);
  const code = String(session.currentCampaign?.invite ?? '');
  routines.showSystemLine(
    `${copied ? 'Lien d’invitation copié' : 'Lien d’invitation'} : <b>${escapeHtml(link)}</b><br>Code : <b>${escapeHtml(code)}</b>`,
  );
}

export function bindJoining(): void {
  const input = queryElement<HTMLInputElement>('#joinCode');
  queryElement('#joinCamp')?.addEventListener('click', () => void joinByInvite(input?.value ?? ''));
  input?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') queryElement('#joinCamp')?.click();
  });
  queryElement('#inviteBtn')?.addEventListener('click', () => void onInviteButton());
}
