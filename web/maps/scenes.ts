// The campaign's scenes: one displayed on the game master's board, one where the party stands,
// and players sent alone elsewhere. The displayed scene's content lives at the table's top level.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { state, ui, type ReadonlyTable, type TableState } from '../core/state';
import { changeTable, SCENE_SWITCH } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import { SCENE_KEYS, type Scene, type SceneContent } from '../model/scene';
import { makeId } from './assetKeys';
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

export function findScene(id: string | undefined): DeepReadonly<Scene> | undefined {
  return id === undefined ? undefined : state.scenes?.find((scene) => scene.id === id);
}

/** `findScene` in a table being changed: the scene comes writable. */
function sceneToChange(table: TableState, id: string | undefined): Scene | undefined {
  return id === undefined ? undefined : table.scenes?.find((scene) => scene.id === id);
}

/** The party's scene, the displayed one when the party's is gone. */
function partyScene(table: TableState): Scene | undefined {
  return sceneToChange(table, table.partyScene) ?? sceneToChange(table, table.scene);
}

/** The displayed entry takes the table's per-scene values and the board view. */
function storeCurrentScene(table: TableState): void {
  const entry = sceneToChange(table, table.scene);
  if (!entry) return;
  for (const key of SCENE_KEYS) (entry as unknown as Fields)[key] = (table as unknown as Fields)[key];
  entry.view = { x: ui.view.x, y: ui.view.y, s: ui.view.s };
}

/** The table's top level takes the scene's per-scene values (the lists are shared). */
function takeSceneFields(table: TableState, scene: Scene): void {
  for (const key of SCENE_KEYS) (table as unknown as Fields)[key] = (scene as unknown as Fields)[key];
}

/** A scene whose content was never filled reads as an empty place. */
function fillSceneContent(table: TableState, scene: Scene): void {
  const blank = emptyContent(table);
  for (const key of SCENE_KEYS) {
    const fields = scene as unknown as Fields;
    if (fields[key] === undefined || fields[key] === null) fields[key] = (blank as unknown as Fields)[key];
  }
}

/** An empty place under the table's backdrop. */
function emptyContent(table: Pick<ReadonlyTable, 'backdrop' | 'backdropAnim'>): SceneContent {
  return {
    maps: [], walls: [], doors: [], sources: [], marks: [], revealed: {}, tokens: [], order: [],
    turn: -1, round: 0, ambient: 0.7, backdrop: table.backdrop, backdropAnim: table.backdropAnim,
    fog: false, weather: { type: 'none', k: 0.6 }, sound: { loops: {}, tracks: [] },
  };
}

export function makeScene(name: string): Scene {
  return { id: makeId('sc'), name, ...emptyContent(state), pjPos: {}, view: null };
}

/** The board shows the scene: its content comes to the table's top level. */
function showSceneIn(table: TableState, scene: Scene): void {
  fillSceneContent(table, scene);
  takeSceneFields(table, scene);
  table.scene = scene.id;
}

/** What this page had chosen on the scene left goes with it. */
function dropSelections(): void {
  ui.selectedTokenId = null;
  ui.sheetTokenId = null;
  ui.selectedMapId = null;
  ui.selectedLightId = null;
  ui.fogBrushMode = false;
  ui.wallStart = null;
}

/** The view this browser remembers for the scene shown, else the scene's own, else its maps framed. */
function frameShownScene(): void {
  const shown = findScene(state.scene);
  if (!routines.restoreViewMemory() && !routines.showStoredView(shown?.view)) routines.fitView();
}

/**
 * The board shows another scene, the one `pick` finds (or adds) in the table once the displayed
 * one is stored; nobody travels.
 */
function switchScene(pick: (table: TableState) => Scene | undefined): void {
  dropSelections();
  changeTable(SCENE_SWITCH, (table) => {
    storeCurrentScene(table);
    const scene = pick(table);
    if (scene) showSceneIn(table, scene);
  });
  frameShownScene();
}

/** "Préparer" and "Rejoindre le groupe": the board shows another scene; nobody travels. */
export function openScene(id: string): void {
  if (!findScene(id) || id === state.scene) return;
  switchScene((table) => sceneToChange(table, id));
}

export function newScene(): void {
  const scene = makeScene(`Nouvelle scène ${(state.scenes?.length ?? 0) + 1}`);
  switchScene((table) => {
    (table.scenes ??= []).push(scene);
    return scene;
  });
  routines.showSystemLine(
    `Nouvelle scène « ${escapeHtml(scene.name)} » ouverte en préparation. Ajoute-y des cartes et des jetons, puis emmène le groupe quand tu es prêt.`,
  );
  const field = document.querySelector<HTMLInputElement>('#sceneList .sname2');
  field?.focus();
  field?.select();
}

/** A copy of the displayed scene without the player characters, its tokens under fresh ids. */
export function duplicateScene(): void {
  const name = findScene(state.scene)?.name;
  if (name === undefined) return;
  switchScene((table) => {
    const source = sceneToChange(table, table.scene)!;
    const copy = JSON.parse(JSON.stringify(source)) as Scene;
    copy.id = makeId('sc');
    copy.name = `${name} (copie)`;
    copy.tokens = (copy.tokens ?? []).filter((token) => !token.pj);
    for (const token of copy.tokens) token.id = table.nextId++;
    Object.assign(copy, { order: [], turn: -1, round: 0, pjPos: {}, view: null });
    table.scenes!.push(copy);
    return copy;
  });
  routines.showSystemLine(`La scène « ${escapeHtml(name)} » est dupliquée.`);
}

export function renameScene(name: string): void {
  const id = state.scene;
  if (!findScene(id)) return;
  changeTable({ scene: true }, (table) => {
    sceneToChange(table, id)!.name = name.slice(0, SCENE_NAME_MAX) || DEFAULT_SCENE_NAME;
  });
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
  changeTable({ scene: true }, (table) => {
    table.scenes = table.scenes!.filter((entry) => entry.id !== id);
  });
  // Once the removal is saved: a file its undo step still refers to stays.
  const keys = (scene.maps ?? []).map((map) => map.key).filter((key): key is string => !!key);
  if (typeof scene.backdrop === 'string' && scene.backdrop) keys.push(scene.backdrop);
  for (const key of keys) releaseStoredFile(key);
  routines.showSystemLine(`La scène « ${escapeHtml(scene.name)} » est supprimée.`);
}

export function moveParty(id: string): void {
  const target = findScene(id);
  if (!target) return;
  const shows = id !== state.scene;
  if (shows) dropSelections();
  let alone = false;
  changeTable(SCENE_SWITCH, (table) => {
    storeCurrentScene(table);
    const origin = partyScene(table);
    const to = sceneToChange(table, id)!;
    fillSceneContent(table, to);
    if (origin && origin !== to) {
      // Whose tokens a player sent alone keeps with him.
      const solo = new Set(Object.keys(table.solo ?? {}));
      const travellers = (origin.tokens ?? []).filter((token) => token.pj && !(token.owner && solo.has(token.owner)));
      alone = travellers.length === 0;
      leaveScene(origin, travellers);
      arriveInScene(to, travellers, travellers.length / 2);
    }
    table.partyScene = to.id;
    if (table.solo) for (const [user, scene] of Object.entries(table.solo)) if (scene === to.id) delete table.solo[user];
    if (shows) showSceneIn(table, to);
    else takeSceneFields(table, to);
  });
  if (alone) routines.showSystemLine(NO_TRAVELLER_LINE);
  if (shows) frameShownScene();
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
  const partyId = findScene(state.partyScene)?.id ?? state.scene;
  const from = findScene(sceneIdOfUser(userId));
  const to = findScene(sceneId) ?? findScene(partyId);
  if (!from || !to || from === to) return;
  let names: string[] = [];
  changeTable({ scene: true, tokens: 'all', order: true, fog: true }, (table) => {
    storeCurrentScene(table);
    const leaving = sceneToChange(table, from.id)!;
    const arriving = sceneToChange(table, to.id)!;
    fillSceneContent(table, arriving);
    const travellers = (leaving.tokens ?? []).filter((token) => token.owner === userId);
    names = travellers.map((token) => token.name);
    leaveScene(leaving, travellers);
    arriveInScene(arriving, travellers, 0);
    if (to.id === partyId) {
      if (table.solo) delete table.solo[userId];
    } else {
      (table.solo ??= {})[userId] = to.id;
    }
    if (table.scene === from.id || table.scene === to.id) takeSceneFields(table, table.scene === from.id ? leaving : arriving);
  });
  const travelling = names.length ? ` et ${names.map(escapeHtml).join(', ')}` : '';
  const verb = to.id === partyId ? 'rejoint le groupe dans' : 'part seul vers';
  routines.showSystemLine(
    `<strong>${escapeHtml(memberName(userId) ?? 'Le joueur')}</strong>${travelling} ${verb} « ${escapeHtml(to.name)} ».`,
  );
}
