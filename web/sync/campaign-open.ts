// Opening an online campaign: its row, the role it gives, the stored table (or a new empty one),
// then the live play's parts, each through the routine that provides it.
import { SITE_NAME } from '../core/config';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { ui } from '../core/state';
import { changeTable } from '../core/table-changes';
import { isRecord } from '../model/repair';
import type { CampaignRow, RulesSystem } from '../model/campaign';
import { chat } from '../dice/feedState';
import { backendClient } from './backend';
import { restoreChatQueue } from './chatQueue';
import { unacknowledgedCopy } from './localCopy';
import { serializeTable } from './save-entry';
import { holdsTable, loadTableState, resetToEmptyBoard } from './table-load';
import { rememberPublication } from './remoteState';
import { showTableProgress } from '../core/table-progress';

export const UNKNOWN_CAMPAIGN_TEXT = 'Cette campagne est introuvable, ou tu n’en fais pas partie.';
export const CUSTOM_SYSTEM_LINE =
  'Ton système personnalisé démarre avec un exemple : renomme, ajoute ou retire les caractéristiques, compétences et jauges dans <b>Paramètres → Règles et fiches</b> (l’engrenage à droite de la carte).';
export const NEW_CAMPAIGN_LINE =
  'Ta campagne est prête, avec un plateau vide. Ajoute une carte depuis l’atelier (icône de carte à droite), pose tes personnages et tes créatures depuis les onglets Groupe et Compendium, puis invite tes joueurs avec le bouton « Inviter ».';

/** What the creation wizard left in a campaign that was never saved. */
interface CampaignSetup {
  system?: string;
  theme?: string;
  custom?: RulesSystem;
  edited?: boolean;
  srd?: boolean;
}


function setupOf(row: CampaignRow): CampaignSetup | null {
  const setup = isRecord(row.state) ? row.state.setup : undefined;
  return isRecord(setup) ? (setup as CampaignSetup) : null;
}

/** The campaign list, its address no longer naming the campaign, so a reload does not try again. */
function showUnknownCampaign(): void {
  document.body.classList.remove('intable');
  history.replaceState(null, '', `${window.location.pathname}#campagnes`);
  routines.routeLobby();
  const message = document.getElementById('lobbyMsg');
  if (message) message.textContent = UNKNOWN_CAMPAIGN_TEXT;
}

/**
 * The game master's own copy holds what players must not see; it wins over the published one.
 * A table this browser kept and the backend never acknowledged wins over both, unless the
 * campaign was saved since: `unsaved` then says it still has to be written.
 */
async function readGameMasterState(campaignId: string): Promise<{ table: Record<string, unknown> | null; unsaved: boolean }> {
  const { data, error } = await backendClient!.from('campaign_secrets').select('state,updated_at').eq('campaign', campaignId).maybeSingle();
  if (error) {
    console.error(error);
    return { table: null, unsaved: false };
  }
  const row = data as { state?: unknown; updated_at?: unknown } | null;
  const kept = unacknowledgedCopy(campaignId, row?.updated_at);
  if (kept) return { table: kept, unsaved: true };
  return { table: holdsTable(row?.state) ? row.state : null, unsaved: false };
}

/** The wizard's choices on the new campaign's empty table; the first save stores them. */
function applySetup(setup: CampaignSetup): void {
  changeTable(
    { settings: true },
    (table) => {
      table.theme = typeof setup.theme === 'string' && setup.theme ? setup.theme : 'fantasy';
      table.srd = setup.srd !== false;
      if (setup.system === 'custom') {
        table.system = { ...routines.defaultRulesSystem(), ...(isRecord(setup.custom) ? setup.custom : {}), id: 'custom' };
      }
    },
    { save: false },
  );
}

export async function openCampaign(campaignId: string): Promise<void> {
  const client = backendClient;
  const user = session.currentUser;
  const { data, error } = client
    ? await client.from('campaigns').select('id,name,gm,invite,state').eq('id', campaignId).maybeSingle()
    : { data: null, error: null };
  const row = data as CampaignRow | null;
  if (error || !row || typeof row.id !== 'string' || !user) {
    showUnknownCampaign();
    return;
  }
  session.currentCampaign = row;
  NET.on = true;
  session.role = row.gm === user.id ? 'gm' : 'player';
  const gm = session.role === 'gm';
  document.body.classList.add(`role-${session.role}`);
  // A player comes to the table for his character: his side panel opens on its sheet.
  if (!gm) ui.sideTab = 'fiche';
  document.title = `${row.name} · ${SITE_NAME}`;
  const title = document.getElementById('campTitle');
  if (title) title.textContent = row.name;

  let stored: Record<string, unknown> | null = holdsTable(row.state) ? row.state : null;
  const secret = gm ? await readGameMasterState(row.id) : { table: null, unsaved: false };
  stored = secret.table ?? stored;
  if (!gm) ui.playerView = true;
  const setup = setupOf(row);
  if (!stored) {
    resetToEmptyBoard();
    if (setup) applySetup(setup);
  }
  const label = loadTableState(stored);
  if (!gm) {
    rememberPublication(label);
    routines.followPartyScene();
    await routines.applyOwnPlayerTokenRows();
  }
  showTableProgress('players');
  // Neither waits for the other.
  const [, messages] = await Promise.all([routines.loadMembers(), routines.loadRecentMessages()]);
  chat.splice(0, chat.length, ...messages);
  restoreChatQueue();
  showTableProgress('drawing');
  routines.enterTable();
  routines.joinCampaignChannel();

  if (gm) {
    routines.setPendingState(serializeTable());
    if (!stored && setup?.system === 'custom' && !setup.edited) {
      routines.openSettings('regles');
      routines.showSystemLine(CUSTOM_SYSTEM_LINE);
    }
    if (secret.unsaved) {
      routines.setSyncStatus('wait');
      void routines.saveCampaignState();
    } else if (stored) {
      routines.setSyncStatus('ok');
    } else {
      await routines.saveCampaignState();
      routines.showSystemLine(NEW_CAMPAIGN_LINE);
    }
    void routines.applyPlayerTokenRows();
  }
  void routines.loadJournal();
  routines.startGuideIfNew();
}
