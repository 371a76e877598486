// The table's settings dialog: its navigation, the sections "Campagne", "Joueurs" and "Table et
// discussion", and the doors to the sections that other features draw.
import { askConfirm, isConfirmOpen } from '../core/confirm';
import { escapeHtml, getRoster, ownsToken, queryElement } from '../core/helpers';
import { showAllPanels } from '../core/layout';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import { changeTable, type ChangeRecord } from '../core/table-changes';
import { showToast } from '../core/toast';
import { SITE_NAME } from '../core/config';
import { clearChat } from '../dice/chatFeed';
import { critSoundsHtml } from '../dice/critSounds';
import { diceAudio, playDiceSound, setDiceSounds } from '../dice/diceSound';
import { backendClient } from '../sync/backend';
import { inviteGroupHtml, changeInviteCode, copyInviteLink } from './joining';
import { renderLibrary } from './library-panel';
import { errorMessage, setMsg } from './page';
import { CAMPAIGN_NAME_MAX } from './wizard-steps';

export const SETTINGS_SECTIONS: readonly [id: string, label: string][] = [
  ['general', 'Campagne'],
  ['style', 'Style graphique'],
  ['regles', 'Règles et fiches'],
  ['joueurs', 'Joueurs'],
  ['biblio', 'Bibliothèque'],
  ['sauvegardes', 'Sauvegardes'],
  ['table', 'Table et discussion'],
];

export const settingsState = { sec: 'general', open: false };

function isOnlineTable(): boolean {
  return session.role !== 'local' && !!session.currentCampaign;
}

function group(title: string, lead: string, body = ''): string {
  return `<div class="gsgroup"><h3>${escapeHtml(title)}</h3><p class="gslead">${lead}</p>${body}</div>`;
}

export function renderGeneralSettings(): void {
  const section = queryElement('#gsGeneral');
  if (!section) return;
  const campaign = session.currentCampaign;
  if (!isOnlineTable() || !campaign) {
    section.innerHTML = group(
      'Partie locale',
      'Cette partie est enregistrée seulement dans ce navigateur. Pour jouer à plusieurs, crée un compte et une campagne en ligne : tu pourras y importer cette partie depuis les sauvegardes.',
    );
    return;
  }
  section.innerHTML =
    group(
      'Nom de la campagne',
      'Visible par tous les joueurs dans leur liste de campagnes.',
      `<div class="gsrow"><input id="gsName" value="${escapeHtml(campaign.name)}" maxlength="${CAMPAIGN_NAME_MAX}" aria-label="Nom de la campagne"><button type="button" class="btn sm" id="gsNameSave">Enregistrer</button></div><p id="gsNameMsg" class="gsmsg" role="status"></p>`,
    ) +
    inviteGroupHtml() +
    group('Quitter la table', '', '<button type="button" class="btn ghost" id="gsLobby">Retour à mes campagnes</button>');
}

async function renameCampaign(): Promise<void> {
  const campaign = session.currentCampaign;
  const name = (queryElement<HTMLInputElement>('#gsName')?.value ?? '').trim().slice(0, CAMPAIGN_NAME_MAX);
  if (!campaign || !name) return;
  const result = await backendClient?.from('campaigns').update({ name }).eq('id', campaign.id);
  if (!result || result.error) {
    setMsg('#gsNameMsg', 'Nom non enregistré : ' + errorMessage(result?.error ?? 'pas de connexion au serveur'), true);
    return;
  }
  campaign.name = name;
  const title = queryElement('#campTitle');
  if (title) title.textContent = name;
  document.title = `${name} · ${SITE_NAME}`;
  const kick = queryElement('#gsKick');
  if (kick) kick.textContent = name;
  setMsg('#gsNameMsg', 'Nom enregistré.');
}

function ownedTokenNames(userId: string): string[] {
  return [...state.tokens, ...getRoster()].filter((t) => ownsToken(t, userId)).map((t) => t.name);
}

export function renderPlayersSettings(): void {
  const section = queryElement('#gsPlayers');
  if (!section) return;
  const me = session.currentUser?.id;
  const members = routines.chatMembers();
  const ordered = [...members.filter((m) => m.role === 'gm'), ...members.filter((m) => m.role !== 'gm')];
  const rows = ordered
    .map((m) => {
      const on = routines.isMemberPresent(m.id);
      const initial = m.name ? m.name.charAt(0).toUpperCase() : '?';
      const owned = ownedTokenNames(m.id);
      const line = [m.role === 'gm' ? 'Maître du jeu' : 'Joueur', ...(owned.length ? [owned.join(', ')] : []), on ? 'connecté' : 'hors ligne'].join(' · ');
      const kick =
        m.role === 'gm'
          ? ''
          : `<button type="button" class="btn ghost danger sm" data-kick="${escapeHtml(m.id)}" data-kname="${escapeHtml(m.name)}">Exclure</button>`;
      return `<div class="gsmember"><span class="gsav">${escapeHtml(initial)}<i class="gsdot${on ? ' on' : ''}"></i></span><span><span><b>${escapeHtml(m.name)}</b>${m.id === me ? ' (toi)' : ''}</span><small>${escapeHtml(line)}</small></span>${kick}</div>`;
    })
    .join('');
  const alone = members.length < 2 ? '<p class="legend">Personne n’a encore rejoint la campagne. Envoie le lien d’invitation depuis la section Campagne.</p>' : '';
  section.innerHTML =
    `<p class="gslead">Les personnes inscrites à cette campagne. Un point vert indique qui est connecté en ce moment.</p>${rows}${alone}` +
    group(
      'Lien spectateur',
      'Quelqu’un peut regarder la partie sans compte, en lecture seule : il voit la carte comme les joueurs et la discussion publique, sans rien pouvoir toucher. Désactive le lien pour couper l’accès.',
      '<div id="gsSpect">Chargement…</div>',
    );
  if (isOnlineTable()) routines.renderSpectatorLink();
}

async function excludeMember(userId: string, name: string): Promise<void> {
  const campaign = session.currentCampaign;
  if (!campaign) return;
  const confirmed = await askConfirm({
    title: `Exclure ${name} ?`,
    text: 'Cette personne n’aura plus accès à la campagne. Ses personnages restent sur la table. Pour l’empêcher de revenir avec l’ancien lien, change aussi le code d’invitation.',
    ok: 'Exclure',
  });
  if (!confirmed) return;
  const result = await backendClient?.from('members').delete().eq('campaign', campaign.id).eq('user_id', userId);
  if (!result || result.error) {
    showToast('Exclusion impossible : ' + errorMessage(result?.error ?? 'pas de connexion au serveur'));
    return;
  }
  routines.broadcast('members', {});
  await routines.loadMembers();
  renderPlayersSettings();
  showToast(`${name} a été exclu`);
}

const HP_RING_PILLS: readonly [value: '' | 'gm' | 'all', label: string][] = [
  ['', 'Masqué'],
  ['gm', 'Pour moi seul'],
  ['all', 'Pour tous'],
];

export function renderTableSettings(): void {
  const section = queryElement('#gsTable');
  if (!section) return;
  const online = isOnlineTable();
  const ring = state.hpRing ?? '';
  const pills = HP_RING_PILLS.map(
    ([value, label]) => `<button type="button" class="pill" data-hpring="${value}" aria-pressed="${ring === value}">${escapeHtml(label)}</button>`,
  ).join('');
  section.innerHTML = [
    group(
      'Discussion',
      `Efface tous les messages et jets de dés${online ? ', pour toute la table' : ''}.`,
      '<button type="button" class="btn ghost danger" id="gsClearChat">Effacer la discussion</button>',
    ),
    group(
      'Sons des dés',
      'Bruit des dés qui roulent. Réglage propre à ce navigateur : il coupe aussi les sons des critiques ci-dessous.',
      `<label class="gscheck"><input type="checkbox" id="gsSfx"${diceAudio.on ? ' checked' : ''}> Sons des dés activés</label>`,
    ),
    group(
      'Sons des critiques',
      'Un son joué pour toute la table sur un 20 ou un 1 naturel. Coupés par défaut : choisis le son fourni ou importe le tien (mp3, ogg ou wav, 3 Mo maximum, court de préférence).',
      critSoundsHtml(),
    ),
    group(
      'Affichage',
      'Réaffiche la discussion, les personnages, les barres d’outils et les dés si tu les as repliés. Ce réglage est propre à ce navigateur.',
      '<button type="button" class="btn ghost" id="gsUnfold">Tout réafficher</button>',
    ),
    group(
      'Cadre des jetons',
      'Le cadre posé d’office sur chaque jeton. Un jeton peut toujours en choisir un autre dans sa fiche (Suivi du jeton).',
      routines.defaultFramePickerHtml(),
    ),
    group('Jetons', 'Un anneau coloré autour de chaque jeton peut montrer ses points de vie restants (vert, orange, rouge).', `<div class="gspills">${pills}</div>`),
    group(
      'Combat',
      'Pendant un combat, la distance parcourue par le personnage dont c’est le tour s’affiche au-dessus de sa tête (par rapport à sa vitesse). Vise une créature avec la touche <b>T</b> ou le clic droit : les attaques affichent alors « touché » ou « raté », et tu peux retirer les dégâts d’un clic dans la discussion. Pendant que tu tiens un jeton, un clic droit le lâche et le remet à sa place.',
      `<label class="gscheck"><input type="checkbox" id="gsMove"${state.showMove === false ? '' : ' checked'}> Afficher la distance parcourue</label>`,
    ),
    group(
      'Plateau',
      'Pour ajouter des cartes, des murs, des portes et des lumières, utilise l’atelier du cartographe (icône de carte à droite). Pour préparer d’autres lieux, utilise les scènes.',
    ),
  ].join('');
}

async function clearChatAsked(): Promise<void> {
  const confirmed = await askConfirm({
    title: 'Effacer la discussion ?',
    text: isOnlineTable()
      ? 'Tous les messages et jets de dés seront effacés pour toute la table.'
      : 'Tous les messages et jets de dés seront effacés.',
    ok: 'Effacer',
  });
  if (!confirmed) return;
  const failure = await clearChat();
  showToast(failure ? `La discussion n’a pas été effacée : ${failure}` : 'Discussion effacée');
}

function onTableClick(event: MouseEvent): void {
  const target = (event.target as Element).closest<HTMLElement>('button');
  if (!target) return;
  if (target.id === 'gsClearChat') void clearChatAsked();
  else if (target.id === 'gsUnfold') showAllPanels();
  else if (target.dataset.hpring !== undefined) {
    const value = target.dataset.hpring;
    // "Masqué" takes the field away rather than storing an empty value.
    changeTable({ settings: true }, (table) => {
      if (value === 'gm' || value === 'all') table.hpRing = value;
      else delete table.hpRing;
    });
  } else if (target.dataset.deframe !== undefined) {
    const frame = target.dataset.deframe;
    changeTable({ settings: true }, (table) => void (table.defFrame = frame));
  }
}

function onTableSectionChange(event: Event): void {
  const input = event.target as HTMLInputElement;
  if (input.id === 'gsMove') {
    changeTable({ settings: true }, (table) => void (table.showMove = input.checked));
  } else if (input.id === 'gsSfx') {
    setDiceSounds(input.checked);
    if (input.checked) setTimeout(() => playDiceSound(2), 50);
  }
}

export function showSettingsSection(id: string): void {
  const known = SETTINGS_SECTIONS.find(([sec]) => sec === id) ? id : 'general';
  const sec = known === 'joueurs' && !isOnlineTable() ? 'general' : known;
  settingsState.sec = sec;
  for (const button of document.querySelectorAll<HTMLElement>('[data-gs]')) {
    button.setAttribute('aria-current', String(button.dataset.gs === sec));
  }
  const title = queryElement('#gsTitle');
  if (title) title.textContent = SETTINGS_SECTIONS.find(([s]) => s === sec)?.[1] ?? '';
  const kick = queryElement('#gsKick');
  if (kick) kick.textContent = isOnlineTable() ? (session.currentCampaign?.name ?? '') : 'Partie locale';
  const shown: Record<string, boolean> = {
    '#gsGeneral': sec === 'general',
    '#gsLib': sec === 'biblio',
    '#gsPlayers': sec === 'joueurs',
    '#gsTable': sec === 'table',
    '#setPanel': sec === 'style' || sec === 'regles',
    '#backupPanel': sec === 'sauvegardes',
  };
  for (const [selector, visible] of Object.entries(shown)) {
    const el = queryElement(selector);
    if (el) el.hidden = !visible;
  }
  if (sec === 'biblio') void renderLibrary();
  else if (sec === 'general') renderGeneralSettings();
  else if (sec === 'style' || sec === 'regles') {
    routines.setPanelMode(sec);
    routines.renderSetPanel();
  } else if (sec === 'joueurs') renderPlayersSettings();
  else if (sec === 'sauvegardes') routines.renderBackups();
  else if (sec === 'table') renderTableSettings();
  queryElement('#gmSet .gsmain')?.scrollTo({ top: 0 });
}

export function settings(section?: string): void {
  for (const id of ['#scenesPanel', '#ambPanel']) {
    const panel = queryElement(id);
    if (panel) panel.hidden = true;
  }
  routines.renderScenes();
  routines.renderAmbience();
  const dialog = queryElement('#gmSet');
  if (dialog) dialog.hidden = false;
  settingsState.open = true;
  queryElement('#setBtn')?.setAttribute('aria-pressed', 'true');
  showSettingsSection(section ?? settingsState.sec);
}

/** The open section "Table et discussion" shows the table's options as they now are. */
export function followTableChange(change: ChangeRecord): void {
  if (settingsState.open && settingsState.sec === 'table' && (change.settings || change.whole)) renderTableSettings();
}

export function closeSettings(): void {
  const dialog = queryElement('#gmSet');
  if (dialog) dialog.hidden = true;
  settingsState.open = false;
  queryElement('#setBtn')?.setAttribute('aria-pressed', 'false');
  for (const id of ['#setPanel', '#backupPanel']) {
    const panel = queryElement(id);
    if (panel) panel.hidden = true;
  }
}

export function bindSettings(): void {
  queryElement('#gsClose')?.addEventListener('click', closeSettings);
  const dialog = queryElement('#gmSet');
  dialog?.addEventListener('click', (event) => {
    if (event.target === dialog) closeSettings();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !settingsState.open || isConfirmOpen()) return;
    event.preventDefault();
    closeSettings();
  });
  for (const button of document.querySelectorAll<HTMLElement>('[data-gs]')) {
    button.addEventListener('click', () => showSettingsSection(button.dataset.gs ?? 'general'));
  }
  const general = queryElement('#gsGeneral');
  general?.addEventListener('click', (event) => {
    const id = (event.target as Element).closest<HTMLElement>('button')?.id;
    if (id === 'gsNameSave') void renameCampaign();
    else if (id === 'gsCopy') void copyInviteLink();
    else if (id === 'gsNewCode') void changeInviteCode(renderGeneralSettings);
    else if (id === 'gsLobby') queryElement('#lobbyBtn')?.click();
  });
  general?.addEventListener('keydown', (event) => {
    if ((event.target as Element).id === 'gsName' && event.key === 'Enter') void renameCampaign();
  });
  queryElement('#gsPlayers')?.addEventListener('click', (event) => {
    const kick = (event.target as Element).closest<HTMLElement>('[data-kick]');
    if (kick) void excludeMember(kick.dataset.kick ?? '', kick.dataset.kname ?? '');
  });
  const table = queryElement('#gsTable');
  table?.addEventListener('click', onTableClick);
  table?.addEventListener('change', onTableSectionChange);
}
