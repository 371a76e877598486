// The spectator link in the players section of the settings: the game master creates, renews,
// copies or disables the watch key that opens his campaign read-only.
import { escapeHtml, queryElement } from '../core/helpers';
import { session } from '../core/session';
import { showToast } from '../core/toast';
import { backendClient } from './backend';

const MISSING_WATCH_KEY_HTML =
  '<p>Pour activer le lien spectateur, lance d’abord le script <b>supabase/migration-006.sql</b> dans Supabase.</p>';

/** The link opens the site's root, whatever page the game master is on. */
function spectatorUrl(key: string): string {
  return `${window.location.origin}/?voir=${encodeURIComponent(key)}`;
}

export async function spectatorLinkHtml(): Promise<string> {
  const campaignId = session.currentCampaign?.id;
  if (!backendClient || !campaignId) return '';
  const { data, error } = await backendClient.from('campaigns').select('watch_key').eq('id', campaignId).maybeSingle();
  if (error) return MISSING_WATCH_KEY_HTML;
  const key = (data as { watch_key?: unknown } | null)?.watch_key;
  if (typeof key !== 'string' || !key) return '<button type="button" id="spNew">Créer un lien spectateur</button>';
  return `<label>Lien spectateur <input id="spUrl" class="spurl" readonly value="${escapeHtml(spectatorUrl(key))}"></label>
    <button type="button" id="spCopy">Copier</button>
    <div class="spbtns"><button type="button" id="spNew">Nouveau lien</button><button type="button" id="spOff">Désactiver</button></div>`;
}

export async function renderSpectatorLink(): Promise<void> {
  const block = queryElement('#gsSpect');
  if (block) block.innerHTML = await spectatorLinkHtml();
}

async function copyLink(): Promise<void> {
  const field = queryElement<HTMLInputElement>('#spUrl');
  if (!field) return;
  try {
    await navigator.clipboard.writeText(field.value);
    showToast('Lien copié');
  } catch {
    field.select();
    showToast('Sélectionné : Ctrl+C pour copier');
  }
}

/** A new key makes every older link fail at its next use; null disables watching. */
async function setWatchKey(key: string | null): Promise<void> {
  const campaignId = session.currentCampaign?.id;
  if (!backendClient || !campaignId) return;
  const { error } = await backendClient.from('campaigns').update({ watch_key: key }).eq('id', campaignId);
  if (error) {
    showToast(`Impossible : ${error.message}`);
    return;
  }
  showToast(key ? 'Lien spectateur créé' : 'Lien spectateur désactivé');
  await renderSpectatorLink();
}

export function bindSpectatorLink(): void {
  queryElement('#gsPlayers')?.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button') : null;
    if (button?.id === 'spCopy') void copyLink();
    else if (button?.id === 'spNew') void setWatchKey(crypto.randomUUID());
    else if (button?.id === 'spOff') void setWatchKey(null);
  });
}
