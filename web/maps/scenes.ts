// The campaign's scenes: one displayed on the game master's board, one where the party stands,
// and players sent alone elsewhere. The displayed scene's content lives at the table's top level.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { state, ui } from '../core/state';
import { announceChange, commitChange } from '../core/table-changes';
import { SCENE_KEYS, type Scene, type SceneContent } from '../model/scene';
import type { Token } from '../model/token';
import { reloadExplorationMemory } from '../vision/fog';
import { makeId } from '../common/assetKeys';
import { releaseStoredFile } from './mapImport';
import { playSceneTransition } from './sceneTransition';
import { arriveInScene, leaveScene } from './travel';

export const SCENE_NAME_MAX = 40;
export const DEFAULT_SCENE_NAME = 'Scène';
/** How long a first click on "Supprimer" waits for the second. */
export const SCENE_DELETE_ARM_MS = 3000;

const NO_TRAVELLER_LINE =
  'Aucun personnage n’est marqué « personnage joueur ». Coche la case dans le suivi du jeton pour qu’il suive le groupe.';

type Fields = Record<string, unknown>;

export const scenePanel: { sceneDeleteArm: { id: string; t: number } | null; openTransitionScene: string | null } = {
  sceneDeleteArm: null,
  openTransitionScene: null,
};

export function findScene(id: string | undefined): Scene | undefined {
  return id === undefined ? undefined : state.scenes?.find((scene) => scene.id === id);
}

function shownScene(): Scene | undefined {
  return findScene(state.scene);
}

function partyScene(): Scene | undefined {
  return findScene(state.partyScene) ?? shownScene();
}

/** The displayed entry takes the table's per-scene values and the board view. */
export function storeCurrentScene(): void {
  const entry = shownScene();
  if (!entry) return;
  for (const key of SCENE_KEYS) (entry as unknown as Fields)[key] = (state as unknown as Fields)[key];
  entry.view = { x: ui.view.x, y: ui.view.y, s: ui.view.s };
}

/** The table's top level takes the scene's per-scene values (the lists are shared). */
function takeSceneFields(scene: Scene): void {
  for (const key of SCENE_KEYS) (state as unknown as Fields)[key] = (scene as unknown as Fields)[key];
}

/** A scene whose content was never filled reads as an empty place. */
function fillSceneContent(scene: Scene): void {
  const blank = emptyContent();
  for (const key of SCENE_KEYS) {
    const fields = scene as unknown as Fields;
    if (fields[key] === undefined || fields[key] === null) fields[key] = (blank as unknown as Fields)[key];
  }
}

function emptyContent(): SceneContent {
  return {
    maps: [], walls: [], doors: [], sources: [], marks: [], revealed: {}, tokens: [], order: [],
    turn: -1, round: 0, ambient: 0.7, backdrop: state.backdrop, backdropAnim: state.backdropAnim,
    fog: false, weather: { type: 'none', k: 0.6 }, sound: { loops: {}, tracks: [] },
  };
}

export function makeScene(name: string): Scene {
  return { id: makeId('sc'), name, ...emptyContent(), pjPos: {}, view: null };
}

export function showScene(scene: Scene): void {
  fillSceneContent(scene);
  takeSceneFields(scene);
  state.scene = scene.id;
  ui.selectedTokenId = null;
  ui.sheetTokenId = null;
  ui.selectedMapId = null;
  ui.selectedLightId = null;
  ui.fogBrushMode = false;
  ui.wallStart = null;
  routines.reloadMapImages();
  reloadExplorationMemory();
  if (!routines.restoreViewMemory() && !routines.showStoredView(scene.view)) routines.fitView();
  routines.renderCombatBar();
  routines.renderMapEditor();
  routines.renderScenes();
  routines.rebuildWeather();
  routines.applySceneSound();
  routines.renderAmbience();
  commitChange({ geometry: true, side: true });
}

/** "Préparer" and "Rejoindre le groupe": the board shows another scene; nobody travels. */
export function openScene(id: string): void {
  const scene = findScene(id);
  if (!scene || id === state.scene) return;
  storeCurrentScene();
  showScene(scene);
}

export function newScene(): void {
  storeCurrentScene();
  const scene = makeScene(`Nouvelle scène ${(state.scenes?.length ?? 0) + 1}`);
  (state.scenes ??= []).push(scene);
  showScene(scene);
  routines.showSystemLine(
    `Nouvelle scène « ${escapeHtml(scene.name)} » ouverte en préparation. Ajoute-y des cartes et des jetons, puis emmène le groupe quand tu es prêt.`,
  );
  const field = document.querySelector<HTMLInputElement>('#sceneList .sname2');
  field?.focus();
  field?.select();
}

/** A copy of the displayed scene without the player characters, its tokens under fresh ids. */
export function duplicateScene(): void {
  storeCurrentScene();
  const source = shownScene();
  if (!source) return;
  const copy = JSON.parse(JSON.stringify(source)) as Scene;
  copy.id = makeId('sc');
  copy.name = `${source.name} (copie)`;
  copy.tokens = (copy.tokens ?? []).filter((token) => !token.pj);
  for (const token of copy.tokens) token.id = state.nextId++;
  Object.assign(copy, { order: [], turn: -1, round: 0, pjPos: {}, view: null });
  state.scenes!.push(copy);
  showScene(copy);
  routines.showSystemLine(`La scène « ${escapeHtml(source.name)} » est dupliquée.`);
}

export function renameScene(name: string): void {
  const scene = shownScene();
  if (!scene) return;
  scene.name = name.slice(0, SCENE_NAME_MAX) || DEFAULT_SCENE_NAME;
  const title = document.getElementById('sceneTitle');
  if (title) title.textContent = scene.name;
  routines.doSave();
}

/** Neither displayed, nor the party's, nor any player's own: a scene somebody stands in stays. */
export function isSceneDeletable(id: string): boolean {
  return id !== state.scene && id !== (state.partyScene ?? state.scene) && !Object.values(state.solo ?? {}).includes(id);
}

/** A first click arms the deletion; a second one on the same scene within the delay deletes it. */
export function deleteScene(id: string, now: number = Date.now()): void {
  const scene = findScene(id);
  if (!scene || !isSceneDeletable(id)) return;
  const arm = scenePanel.sceneDeleteArm;
  if (!arm || arm.id !== id || now - arm.t > SCENE_DELETE_ARM_MS) {
    scenePanel.sceneDeleteArm = { id, t: now };
    routines.renderScenes();
    // The button reads "Supprimer" again once the delay is over.
    setTimeout(() => routines.renderScenes(), SCENE_DELETE_ARM_MS + 1);
    return;
  }
  scenePanel.sceneDeleteArm = null;
  state.scenes = state.scenes!.filter((entry) => entry !== scene);
  const keys = (scene.maps ?? []).map((map) => map.key).filter((key): key is string => !!key);
  if (typeof scene.backdrop === 'string' && scene.backdrop) keys.push(scene.backdrop);
  for (const key of keys) releaseStoredFile(key);
  routines.doSave();
  routines.renderScenes();
  routines.showSystemLine(`La scène « ${escapeHtml(scene.name)} » est supprimée.`);
}

/** Whose tokens a player sent alone keeps with him. */
function soloUsers(): Set<string> {
  return new Set(Object.keys(state.solo ?? {}));
}

export function moveParty(id: string): void {
  storeCurrentScene();
  const origin = partyScene();
  const target = findScene(id);
  if (!target) return;
  fillSceneContent(target);
  if (origin && origin !== target) {
    const alone = soloUsers();
    const travellers = (origin.tokens ?? []).filter((token) => token.pj && !(token.owner && alone.has(token.owner)));
    if (travellers.length === 0) routines.showSystemLine(NO_TRAVELLER_LINE);
    leaveScene(origin, travellers);
    arriveInScene(target, travellers, travellers.length / 2);
  }
  state.partyScene = target.id;
  if (state.solo) for (const [user, scene] of Object.entries(state.solo)) if (scene === target.id) delete state.solo[user];
  if (target.id !== state.scene) {
    showScene(target);
  } else {
    takeSceneFields(target);
    routines.renderCombatBar();
    routines.renderScenes();
    commitChange({ fog: true, side: true });
  }
  playSceneTransition(target);
  routines.postSystemLine(`<strong>Le groupe arrive dans « ${escapeHtml(target.name)} ».</strong>`);
}

export function sceneIdOfUser(userId: string): string | undefined {
  return state.solo?.[userId] ?? state.partyScene ?? state.scene;
}

function memberName(userId: string): string | undefined {
  return routines.chatMembers().find((member) => member.id === userId)?.name;
}

/** Sends a player alone to a scene with the tokens he owns, or back to the party. */
export function movePlayer(userId: string, sceneId?: string): void {
  storeCurrentScene();
  const party = partyScene();
  const from = findScene(sceneIdOfUser(userId));
  const to = findScene(sceneId) ?? party;
  if (!from || !to || from === to) return;
  fillSceneContent(to);
  const travellers: Token[] = (from.tokens ?? []).filter((token) => token.owner === userId);
  leaveScene(from, travellers);
  arriveInScene(to, travellers, 0);
  if (to === party) {
    if (state.solo) delete state.solo[userId];
  } else {
    (state.solo ??= {})[userId] = to.id;
  }
  if (state.scene === from.id || state.scene === to.id) {
    takeSceneFields(state.scene === from.id ? from : to);
    routines.renderCombatBar();
    announceChange({ fog: true, side: true });
  }
  const names = travellers.length ? ` et ${travellers.map((token) => escapeHtml(token.name)).join(', ')}` : '';
  const verb = to === party ? 'rejoint le groupe dans' : 'part seul vers';
  routines.showSystemLine(
    `<strong>${escapeHtml(memberName(userId) ?? 'Le joueur')}</strong>${names} ${verb} « ${escapeHtml(to.name)} ».`,
  );
  routines.renderScenes();
  routines.doSave();
}
