import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { provideRoutine } from '../core/routines';
import { session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state, ui } from '../core/state';
import { SCENE_KEYS, type Scene } from '../model/scene';
import type { InitiativeEntry } from '../model/initiative';
import type { Token } from '../model/token';
import { serializeState } from '../model/serialize';
import { install as installSync } from '../sync/install';
import { STATE_KEY } from '../sync/save-entry';
import { loadTableState } from '../sync/table-load';
import { leaveOrder } from './travel';
import { sendParty, travelQuestion } from './partyTravel';
import { closeConfirm } from '../core/confirm';
import {
  SCENE_DELETE_ARM_MS, deleteScene, duplicateScene, findScene, makeScene, moveParty, movePlayer, newScene, openScene, renameScene,
} from './scenes';

const token = (id: number, extra: Partial<Token> = {}): Token =>
  ({ id, name: `T${id}`, color: '#000', x: 1, y: 1, hp: 5, max: 5, init: 0, size: 1, vision: 0, hidden: false, ...extra }) as Token;

const lines: string[] = [];

beforeAll(installSync);

/** A local table in scene "a" holding three player characters, a goblin, and scene "b" with a 10×6-cell map at (640, 0). */
function twoScenes(): void {
  replaceTable(state, initialTableState());
  localStorage.clear();
  Object.assign(session, { role: 'local', spectator: false });
  const b = makeScene('La forêt');
  b.id = 'b';
  b.maps = [{ id: 't1', key: 'img1', kind: 'img', name: 'Forêt', x: 640, y: 0, w: 640, h: 384, scale: 1 }];
  loadTableState({
    tokens: [token(1, { pj: true, x: 2, y: 3 }), token(2, { pj: true, x: 3, y: 3 }), token(3, { pj: true, x: 4, y: 3 }), token(4)],
    maps: [], walls: [], doors: [], sources: [],
    scenes: [{ id: 'a', name: 'Crypte', pjPos: {}, view: null }, b],
    scene: 'a', partyScene: 'a', nextId: 5,
  });
}

beforeEach(() => {
  lines.length = 0;
  provideRoutine('showSystemLine', (html: string) => void lines.push(html));
  provideRoutine('postSystemLine', (html: string) => void lines.push(html));
  twoScenes();
});

const ids = (tokens: readonly { id: number }[] | undefined) => (tokens ?? []).map((t) => t.id);

describe('party travel', () => {
  it('puts three characters side by side on the maps’ centre, and back where they stood', () => {
    moveParty('b');
    expect(state.scene).toBe('b');
    expect(state.partyScene).toBe('b');
    // Centre (960, 192) is cell (15, 3): the row starts 1.5 cells left of it.
    expect(state.tokens.map((t) => [t.id, t.x, t.y])).toEqual([[1, 14, 3], [2, 15, 3], [3, 16, 3]]);
    expect(ids(findScene('a')!.tokens)).toEqual([4]);
    expect(lines.at(-1)).toBe('<strong>Le groupe arrive dans « La forêt ».</strong>');
    moveParty('a');
    expect(state.tokens.map((t) => [t.id, t.x, t.y])).toEqual([[4, 1, 1], [1, 2, 3], [2, 3, 3], [3, 4, 3]]);
  });

  it('leaves behind the character of a player sent alone', () => {
    state.tokens[0].owner = 'u1';
    state.solo = { u1: 'a' };
    moveParty('b');
    expect(ids(findScene('a')!.tokens)).toEqual([1, 4]);
    expect(ids(findScene('b')!.tokens)).toEqual([2, 3]);
  });

  it('keeps the turn with the combatant who had it', () => {
    state.order.push({ id: 4, v: 20 }, { id: 1, v: 15 }, { id: 2, v: 12 }, { id: 3, v: 3 });
    state.turn = 0;
    state.round = 2;
    moveParty('b');
    const crypt = findScene('a')!;
    expect([crypt.order, crypt.turn, crypt.round]).toEqual([[{ id: 4, v: 20 }], 0, 2]);
  });

  it('moves nobody when the party is already there, but still announces it', () => {
    const before = state.tokens.map((t) => [t.x, t.y]);
    moveParty('a');
    expect(state.tokens.map((t) => [t.x, t.y])).toEqual(before);
    expect(lines).toEqual(['<strong>Le groupe arrive dans « Crypte ».</strong>']);
  });

  it('sends one player alone with his tokens, and brings him back to the party', () => {
    state.tokens[1].owner = 'u2';
    state.tokens[3].owner = 'u2';
    movePlayer('u2', 'b');
    expect(state.solo).toEqual({ u2: 'b' });
    expect(ids(state.tokens)).toEqual([1, 3]);
    expect(findScene('b')!.tokens!.map((t) => [t.id, t.x, t.y])).toEqual([[2, 15, 3], [4, 16, 3]]);
    expect(lines.at(-1)).toBe('<strong>Le joueur</strong> et T2, T4 part seul vers « La forêt ».');
    movePlayer('u2');
    expect(state.solo).toEqual({});
    expect(state.tokens.map((t) => [t.id, t.x, t.y])).toEqual([[1, 2, 3], [3, 4, 3], [2, 3, 3], [4, 1, 1]]);
  });
});

describe('asking before the party travels', () => {
  it.each([
    ['a scene with a map, from the list: at once', 'b', 'list', null],
    ['a scene with a map, from the preparation bar', 'b', 'bar', 'Les personnages quittent « Crypte » et tes joueurs voient cette scène tout de suite.'],
    ['a scene without a map, from the list', 'new', 'list', 'Cette scène n’a encore aucune carte : tes joueurs quitteront « Crypte » pour une table vide.'],
    ['an unknown scene: nothing to ask', 'z', 'bar', null],
  ] as const)('%s', (_case, id, from, text) => {
    newScene();
    expect(travelQuestion(id === 'new' ? state.scenes!.at(-1)!.id : id, from)?.text ?? null).toBe(text);
  });

  it('the party stays where it is until the game master confirms', async () => {
    const cancelled = sendParty('b', 'bar');
    closeConfirm(false);
    await cancelled;
    expect(state.partyScene).toBe('a');
    const confirmed = sendParty('b', 'bar');
    closeConfirm(true);
    await confirmed;
    expect(state.partyScene).toBe('b');
  });
});

describe('the turn when combatants leave', () => {
  const order = (...list: number[]): InitiativeEntry[] => list.map((id) => ({ id, v: null }));
  it.each([
    ['the current one stays', [1, 2, 3, 4], 2, [1], [2, 3, 4], 1, 3],
    ['the current one leaves: the next plays', [1, 2, 3, 4], 1, [2], [1, 3, 4], 1, 3],
    ['the current one and the next leave', [1, 2, 3, 4], 1, [2, 3], [1, 4], 1, 3],
    ['the last one leaves: the first plays', [1, 2, 3], 2, [3], [1, 2], 0, 3],
    ['nobody left', [1, 2], 0, [1, 2], [], -1, 0],
    ['outside combat', [1, 2, 3], -1, [2], [1, 3], -1, 3],
  ] as const)('%s', (_case, before, turn, leaving, after, nextTurn, round) => {
    const scene = { order: order(...before), turn, round: 3 };
    leaveOrder(scene, new Set(leaving));
    expect([scene.order.map((e) => e.id), scene.turn, scene.round]).toEqual([after, nextTurn, round]);
  });
});

describe('the scene list', () => {
  it('duplicates without the player characters, under fresh token ids', () => {
    state.order.push({ id: 4, v: 1 });
    duplicateScene();
    const copy = findScene(state.scene)!;
    expect(copy.name).toBe('Crypte (copie)');
    expect(copy.id).not.toBe('a');
    expect(ids(state.tokens)).toEqual([5]);
    expect(state.nextId).toBe(6);
    expect([state.order, state.turn, state.round]).toEqual([[], -1, 0]);
    expect(ids(findScene('a')!.tokens)).toEqual([1, 2, 3, 4]);
    expect(lines).toEqual(['La scène « Crypte » est dupliquée.']);
  });

  it('opens a new scene named after the count, with the current backdrop', () => {
    state.backdrop = 'img9';
    state.backdropAnim = 'video';
    newScene();
    expect(findScene(state.scene)).toMatchObject({ name: 'Nouvelle scène 3', backdrop: 'img9', backdropAnim: 'video', tokens: [] });
    expect(state.partyScene).toBe('a');
  });

  it('renames the displayed scene, empty becoming "Scène", at most 40 characters', () => {
    renameScene('');
    expect(findScene('a')!.name).toBe('Scène');
    renameScene('x'.repeat(50));
    expect(findScene('a')!.name).toHaveLength(40);
  });

  it('deletes a scene on a second click within three seconds only', () => {
    deleteScene('b', 1000);
    expect(findScene('b')).toBeDefined();
    deleteScene('b', 1000 + SCENE_DELETE_ARM_MS + 1);
    expect(findScene('b')).toBeDefined();
    deleteScene('b', 1000 + SCENE_DELETE_ARM_MS + 2);
    expect(findScene('b')).toBeUndefined();
    expect(lines).toEqual(['La scène « La forêt » est supprimée.']);
  });

  it.each([
    ['the displayed one', 'a', () => undefined],
    ['the party’s', 'b', () => void (state.partyScene = 'b')],
    ['a solo player’s', 'b', () => void (state.solo = { u1: 'b' })],
  ])('never deletes %s', (_case, id, arrange) => {
    arrange();
    deleteScene(id, 0);
    deleteScene(id, 1);
    expect(findScene(id)).toBeDefined();
  });

  it('shows another scene with its own view, and the first one comes back as it was', () => {
    provideRoutine('showStoredView', (view: unknown) => !!view && !!Object.assign(ui.view, view));
    Object.assign(ui.view, { x: 7, y: 8, s: 1.5 });
    openScene('b');
    expect(ids(state.tokens)).toEqual([]);
    expect(state.maps).toBe(findScene('b')!.maps);
    openScene('a');
    expect(ui.view).toEqual({ x: 7, y: 8, s: 1.5 });
    expect(ids(state.tokens)).toEqual([1, 2, 3, 4]);
  });
});

describe('the serialized table', () => {
  it('is stable, keeps the displayed entry without its sixteen keys, and loads back the same', () => {
    moveParty('b');
    const first = serializeState(state, ui.view);
    expect(serializeState(state, ui.view)).toBe(first);
    const stored = JSON.parse(first);
    const shown = stored.scenes.find((scene: Scene) => scene.id === stored.scene);
    for (const key of SCENE_KEYS) expect(Object.keys(shown)).not.toContain(key);
    for (const key of SCENE_KEYS.filter((k) => k !== 'backdropAnim')) expect(Object.keys(stored)).toContain(key);
    expect(Object.keys(stored.scenes.find((scene: Scene) => scene.id === 'a'))).toEqual(expect.arrayContaining([...SCENE_KEYS].filter((k) => k !== 'backdropAnim')));
    replaceTable(state, initialTableState());
    loadTableState(stored);
    expect(serializeState(state, ui.view)).toBe(first);
    expect(findScene('b')!.tokens).toBe(state.tokens);
  });

  it('leaves the table whole when it cannot be written', () => {
    const entry = findScene('a')!;
    (state as unknown as Record<string, unknown>).bad = 1n;
    expect(() => serializeState(state, ui.view)).toThrow();
    delete (state as unknown as Record<string, unknown>).bad;
    expect(entry.tokens).toBe(state.tokens);
    expect(entry.maps).toBe(state.maps);
  });

  it('is what the save stores', () => {
    renameScene('Crypte basse');
    expect(localStorage.getItem(STATE_KEY)).toBe(serializeState(state, ui.view));
  });
});
