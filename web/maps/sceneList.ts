// The scene list panel, the scene's name under the campaign title and the preparation bar.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { state } from '../core/state';
import type { DeepReadonly } from '../model/readonly';
import type { Scene } from '../model/scene';
import {
  SCENE_DELETE_ARM_MS, SCENE_NAME_MAX, deleteScene, duplicateScene, findScene, isSceneDeletable, movePlayer, newScene, openScene, renameScene, sceneIdOfUser, scenePanel,
} from './scenes';
import { bindSceneTransition, playSceneTransition, setTransitionField, transitionFormHtml } from './sceneTransition';
import { onEscape } from '../core/escape-key';
import { sendParty } from './partyTravel';

const SOLO_LEGEND =
  'Envoie un joueur seul dans une autre scène, avec ses jetons : il ne voit plus que celle-là, les autres restent avec le groupe. Remets « Avec le groupe » pour le ramener.';
/** Panels that share the board's corner with the scene list. */
const PANELS_CLOSED_BY_SCENES = ['camPanel', 'backupPanel'];

function plural(count: number, word: string): string {
  return `${count} ${word}${count > 1 ? 's' : ''}`;
}

function playerMembers(): { id: string; name: string }[] {
  return routines.chatMembers().filter((member) => member.role === 'player');
}

function isArmed(id: string): boolean {
  const arm = scenePanel.sceneDeleteArm;
  return !!arm && arm.id === id && Date.now() - arm.t <= SCENE_DELETE_ARM_MS;
}

function sceneItemHtml(scene: DeepReadonly<Scene>, partyId: string | undefined): string {
  const shown = scene.id === state.scene;
  const party = scene.id === partyId;
  const id = escapeHtml(scene.id);
  const tags: string[] = [];
  if (shown) tags.push('<span class="stag">Affichée</span>');
  if (party) tags.push('<span class="stag grp">Groupe ici</span>');
  if (!party) {
    for (const member of playerMembers()) {
      if (state.solo?.[member.id] === scene.id) tags.push(`<span class="stag">${escapeHtml(member.name || 'Joueur')} ici</span>`);
    }
  }
  const tokens = scene.tokens ?? [];
  const characters = tokens.filter((token) => token.pj).length;
  let counts = `${plural((scene.maps ?? []).length, 'carte')} · ${plural(tokens.length - characters, 'jeton')}`;
  if (characters > 0) counts += ` · ${characters} PJ`;
  const name = shown
    ? `<input type="text" class="sname2" value="${escapeHtml(scene.name)}" maxlength="${SCENE_NAME_MAX}" aria-label="Nom de la scène">`
    : `<span class="sname">${escapeHtml(scene.name)}</span>`;
  const buttons = [
    `<button type="button" data-strans="${id}" title="Titre et effet affichés quand le groupe arrive">Transition</button>`,
  ];
  if (!shown) buttons.push(`<button type="button" data-sopen="${id}">${party ? 'Rejoindre le groupe' : 'Préparer'}</button>`);
  if (!party) buttons.push(`<button type="button" data-sgo="${id}">Y emmener le groupe</button>`);
  if (isSceneDeletable(scene.id)) {
    buttons.push(`<button type="button" class="danger" data-sdel="${id}">${isArmed(scene.id) ? 'Confirmer ?' : 'Supprimer'}</button>`);
  }
  const form = scenePanel.openTransitionScene === scene.id ? transitionFormHtml(scene) : '';
  return (
    `<div class="si${shown ? ' cur' : ''}" data-scene="${id}">${name}<div class="stags">${tags.join('')}</div>` +
    `<div class="scount">${counts}</div>${form}<div class="sbtns">${buttons.join('')}</div></div>`
  );
}

export function soloPlayersHtml(): string {
  const players = playerMembers();
  if (session.role === 'local' || players.length === 0) return '';
  const partyId = state.partyScene ?? state.scene;
  const rows = players.map((member) => {
    const name = escapeHtml(member.name || 'Joueur');
    const current = sceneIdOfUser(member.id);
    const options = (state.scenes ?? []).map((scene) => {
      const label = (scene.id === partyId ? 'Avec le groupe · ' : '') + scene.name;
      return `<option value="${escapeHtml(scene.id)}"${scene.id === current ? ' selected' : ''}>${escapeHtml(label)}</option>`;
    });
    const away = routines.isMemberPresent(member.id) ? '' : ' <small>(hors ligne)</small>';
    return (
      `<div class="soloRow"><span>${name}${away}</span>` +
      `<select data-solo="${escapeHtml(member.id)}" aria-label="Scène de ${name}">${options.join('')}</select></div>`
    );
  });
  return `<div class="soloBox"><h3>Joueurs</h3>${rows.join('')}<p class="hint">${escapeHtml(SOLO_LEGEND)}</p></div>`;
}

export function renderScenes(): void {
  const shown = findScene(state.scene);
  const partyId = state.partyScene ?? state.scene;
  const title = document.getElementById('sceneTitle');
  if (title) title.textContent = shown?.name ?? '';
  const bar = document.getElementById('prepBar');
  const preparing = !!shown && shown.id !== partyId && session.role !== 'player';
  if (bar) bar.hidden = !preparing;
  const text = document.getElementById('prepTxt');
  if (text && preparing) text.textContent = `Préparation · le groupe est dans « ${findScene(partyId)?.name ?? '?'} »`;
  const panel = document.getElementById('scenesPanel');
  document.getElementById('scenesBtn')?.setAttribute('aria-pressed', String(!!panel && !panel.hidden));
  if (!panel || panel.hidden) return;
  const list = document.getElementById('sceneList');
  // A name or a title being typed keeps its field; leaving it draws the list again.
  if (!list || (list.contains(document.activeElement) && document.activeElement?.matches('input[type="text"]'))) return;
  list.innerHTML = (state.scenes ?? []).map((scene) => sceneItemHtml(scene, partyId)).join('') + soloPlayersHtml();
}

function setPanelShown(shown: boolean): void {
  const panel = document.getElementById('scenesPanel');
  if (!panel) return;
  panel.hidden = !shown;
  renderScenes();
}

function onListClick(event: Event): void {
  const button = (event.target as Element).closest<HTMLElement>('button');
  if (!button) return;
  const data = button.dataset;
  if (data.sopen) openScene(data.sopen);
  else if (data.sgo) void sendParty(data.sgo, 'list');
  else if (data.sdel) deleteScene(data.sdel);
  else if (data.strans) {
    scenePanel.openTransitionScene = scenePanel.openTransitionScene === data.strans ? null : data.strans;
    renderScenes();
  } else if (data.tprev) {
    const scene = findScene(data.tprev);
    if (scene) playSceneTransition(scene, true);
  }
}

function onListInput(event: Event): void {
  const field = event.target as HTMLInputElement | HTMLSelectElement;
  if (field.classList.contains('sname2')) {
    renameScene(field.value);
    return;
  }
  const setting = field.dataset.tset;
  const scene = findScene(field.closest<HTMLElement>('.tform')?.dataset.tscene);
  if (setting && scene) setTransitionField(scene.id, setting, field.value);
}

function onListChange(event: Event): void {
  const field = event.target as HTMLSelectElement;
  if (field.dataset.solo) movePlayer(field.dataset.solo, field.value);
}

export function bindSceneList(): void {
  const list = document.getElementById('sceneList');
  list?.addEventListener('click', onListClick);
  list?.addEventListener('input', onListInput);
  list?.addEventListener('change', onListChange);
  // Leaving a typed field lets the list show what was typed everywhere.
  list?.addEventListener('focusout', (event) => {
    if ((event.target as Element).matches('input[type="text"]')) setTimeout(renderScenes);
  });
  document.getElementById('scenesBtn')?.addEventListener('click', () => {
    const panel = document.getElementById('scenesPanel');
    for (const id of PANELS_CLOSED_BY_SCENES) {
      const other = document.getElementById(id);
      if (other) other.hidden = true;
    }
    setPanelShown(!!panel?.hidden);
  });
  document.getElementById('scenesClose')?.addEventListener('click', () => setPanelShown(false));
  onEscape('panel', () => {
    if (document.getElementById('scenesPanel')?.hidden !== false) return false;
    setPanelShown(false);
    return true;
  });
  document.getElementById('newScene')?.addEventListener('click', newScene);
  document.getElementById('dupScene')?.addEventListener('click', duplicateScene);
  document.getElementById('prepGo')?.addEventListener('click', () => {
    if (state.scene) void sendParty(state.scene, 'bar');
  });
  bindSceneTransition();
}
