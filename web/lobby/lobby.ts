// The lobby: the signed-in user's campaigns, the tabs that the address fragment chooses, and the
// deletion of a campaign after its name is typed.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { applyTheme } from '../core/theme';
import { backendClient } from '../sync/backend';
import { renderAccount } from './account';
import { cardTheme, greetingFor, listedCampaigns, normalizeCampaignName, openedOnText, type ListedCampaign, type MembershipRow } from './campaign-list';
import { landing } from './landing';
import { errorMessage, navigateHome, navigateQuery, setMsg, showScreen } from './page';
import { renderWizard } from './wizard';

export const LOBBY_ROUTES = ['campagnes', 'nouvelle', 'rejoindre'];
const FULL_LIST_COLUMNS = 'role,campaigns(id,name,updated_at,theme:state->theme,stheme:state->setup->theme)';
const PLAIN_LIST_COLUMNS = 'role,campaigns(id,name,updated_at)';

/** Session-storage key of the notice a table leaves for the lobby it reloads into. */
const LEAVE_NOTICE_KEY = 'tb-leave-notice';

export const lobbyState: { pendingDeletion: { id: string; name: string } | null } = { pendingDeletion: null };

function tableShown(): boolean {
  return !queryElement('#app')?.hidden && document.body.classList.contains('intable');
}

export function showLobbyTab(tab: string): void {
  for (const button of document.querySelectorAll<HTMLElement>('[data-ltab]')) {
    button.setAttribute('aria-selected', String(button.dataset.ltab === tab));
  }
  for (const panel of document.querySelectorAll<HTMLElement>('[data-lpanel]')) panel.hidden = panel.dataset.lpanel !== tab;
  if (tab === 'nouvelle') renderWizard(true);
  if (tab === 'rejoindre') setTimeout(() => queryElement('#joinCode')?.focus(), 30);
}

export function routeLobby(): void {
  if (!session.currentUser || tableShown()) return;
  const tab = window.location.hash.slice(1);
  if (LOBBY_ROUTES.includes(tab)) void lobby(undefined, false, tab);
  else landing();
}

function campaignCardHtml(campaign: ListedCampaign): string {
  const [, label, , [bg, accent, accent2]] = cardTheme(campaign);
  const gm = campaign.role === 'gm';
  const opened = openedOnText(campaign.updated_at);
  const name = escapeHtml(campaign.name ?? '');
  const id = escapeHtml(campaign.id);
  return `<article class="ccard tome" style="--tb:${escapeHtml(bg)};--ta:${escapeHtml(accent)};--ta2:${escapeHtml(accent2)}">
<div class="tcover"><span class="tribbon${gm ? ' gm' : ''}" title="${gm ? 'Tu es le maître du jeu' : 'Tu es joueur'}">${gm ? 'Maître du jeu' : 'Joueur'}</span>
<h3>${name}</h3><span class="tstyle">${escapeHtml(label)}</span></div>
<div class="tfoot"><span>${escapeHtml(opened)}</span>${gm ? `<button type="button" class="btn ghost danger sm" data-cdel="${id}" data-cname="${name}">Supprimer</button>` : ''}<button type="button" class="btn sm" data-copen="${id}">Ouvrir</button></div></article>`;
}

const NEW_CARD_HTML =
  '<a class="ccard cnew" href="#nouvelle"><span aria-hidden="true">+</span><b>Nouvelle campagne</b><small>Un volume vierge, dont tu seras le maître du jeu</small></a>';

async function readMemberships(userId: string): Promise<{ rows: MembershipRow[] } | { error: string }> {
  const client = backendClient;
  if (!client) return { error: 'pas de connexion au serveur' };
  for (const columns of [FULL_LIST_COLUMNS, PLAIN_LIST_COLUMNS]) {
    const { data, error } = await client.from('members').select(columns).eq('user_id', userId);
    if (!error) return { rows: (data ?? []) as unknown as MembershipRow[] };
    if (columns === PLAIN_LIST_COLUMNS) return { error: error.message };
  }
  return { error: '' };
}

export async function lobby(message?: string, isError = false, tab?: string): Promise<void> {
  const screen = queryElement('#lobbyScreen');
  const wasHidden = !!screen?.hidden;
  showScreen('lobbyScreen');
  renderAccount();
  showLobbyTab(tab ?? (isError ? 'rejoindre' : 'campagnes'));
  if (wasHidden) {
    applyTheme('fantasy');
    renderWizard(false);
  }
  const greet = queryElement('#greet');
  if (greet) greet.textContent = greetingFor(new Date().getHours());
  const notice = takeLeaveNotice();
  setMsg('#lobbyMsg', message ?? notice ?? '', isError || notice !== undefined);
  const user = session.currentUser;
  const list = queryElement('#campList');
  if (!user || !list) return;
  const read = await readMemberships(user.id);
  if ('error' in read) {
    list.innerHTML = `<p class="legend">Impossible de charger tes campagnes : ${escapeHtml(read.error)}</p>`;
    return;
  }
  const campaigns = listedCampaigns(read.rows);
  const count = queryElement('#campCount');
  if (count) count.textContent = campaigns.length ? String(campaigns.length) : '';
  const empty = campaigns.length
    ? ''
    : '<p class="legend cempty">Aucune campagne pour l’instant. Crée la tienne, ou rejoins celle d’un ami avec son code.</p>';
  list.innerHTML = campaigns.map(campaignCardHtml).join('') + NEW_CARD_HTML + empty;
}

export function openDeleteDialog(id: string, name: string): void {
  lobbyState.pendingDeletion = { id, name };
  const title = queryElement('#delTitle');
  if (title) title.textContent = `Supprimer « ${name} » ?`;
  const hint = queryElement('#delNameHint');
  if (hint) hint.textContent = name;
  const input = queryElement<HTMLInputElement>('#delName');
  if (input) input.value = '';
  const yes = queryElement<HTMLButtonElement>('#delYes');
  if (yes) {
    yes.disabled = true;
    yes.textContent = 'Supprimer définitivement';
  }
  const modal = queryElement('#delModal');
  if (modal) modal.hidden = false;
  setTimeout(() => input?.focus(), 40);
}

export function closeDeleteDialog(): void {
  const modal = queryElement('#delModal');
  if (modal) modal.hidden = true;
  lobbyState.pendingDeletion = null;
}

function onDeleteNameInput(): void {
  const pending = lobbyState.pendingDeletion;
  const typed = queryElement<HTMLInputElement>('#delName')?.value ?? '';
  const yes = queryElement<HTMLButtonElement>('#delYes');
  if (yes) yes.disabled = !pending || normalizeCampaignName(typed) !== normalizeCampaignName(pending.name);
}

async function deleteCampaign(): Promise<void> {
  const pending = lobbyState.pendingDeletion;
  const yes = queryElement<HTMLButtonElement>('#delYes');
  if (!pending || !yes || yes.disabled) return;
  yes.disabled = true;
  yes.textContent = 'Suppression…';
  const result = await backendClient?.from('campaigns').delete().eq('id', pending.id);
  closeDeleteDialog();
  if (!result || result.error) {
    await lobby('Suppression impossible : ' + errorMessage(result?.error ?? 'pas de connexion au serveur'), true, 'campagnes');
  } else {
    await lobby(`La campagne « ${pending.name} » est supprimée.`, false, 'campagnes');
  }
}

export function leaveTable(notice: string): void {
  try {
    sessionStorage.setItem(LEAVE_NOTICE_KEY, notice);
  } catch {
    // A refused storage only loses the notice; the user still reaches his campaigns.
  }
  navigateHome('#campagnes');
}

function takeLeaveNotice(): string | undefined {
  try {
    const notice = sessionStorage.getItem(LEAVE_NOTICE_KEY);
    sessionStorage.removeItem(LEAVE_NOTICE_KEY);
    return notice ?? undefined;
  } catch {
    return undefined;
  }
}

/** Back to the lobby from a table; the game master's last changes are written first. */
async function backToLobby(): Promise<void> {
  if (session.role === 'gm') {
    try {
      await routines.saveCampaignState();
    } catch (error) {
      console.error(error);
    }
  }
  navigateHome('#campagnes');
}

export function bindLobby(): void {
  for (const button of document.querySelectorAll<HTMLElement>('[data-ltab]')) {
    button.addEventListener('click', () => {
      const tab = button.dataset.ltab ?? '';
      if (window.location.hash.slice(1) === tab) showLobbyTab(tab);
      else window.location.hash = tab;
    });
  }
  queryElement('#campList')?.addEventListener('click', (event) => {
    const target = event.target as Element;
    const open = target.closest<HTMLElement>('[data-copen]');
    if (open) return navigateQuery('?c=' + encodeURIComponent(open.dataset.copen ?? ''));
    const del = target.closest<HTMLElement>('[data-cdel]');
    // The name comes back from the attribute as text; it is only ever written as text again.
    if (del) openDeleteDialog(del.dataset.cdel ?? '', del.dataset.cname ?? '');
  });
  const input = queryElement<HTMLInputElement>('#delName');
  input?.addEventListener('input', onDeleteNameInput);
  input?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !queryElement<HTMLButtonElement>('#delYes')?.disabled) queryElement('#delYes')?.click();
  });
  queryElement('#delYes')?.addEventListener('click', () => void deleteCampaign());
  queryElement('#delNo')?.addEventListener('click', closeDeleteDialog);
  const modal = queryElement('#delModal');
  modal?.addEventListener('click', (event) => {
    if (event.target === modal) closeDeleteDialog();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && modal && !modal.hidden) closeDeleteDialog();
  });
  queryElement('#lobbyBtn')?.addEventListener('click', () => void backToLobby());
}

