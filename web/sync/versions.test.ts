import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeConfirm, isConfirmOpen } from '../core/confirm';
import { session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { recordUndoStep, resetUndoHistory } from '../core/undo';
import { localImageStore } from '../maps/imageStore';
import { normalizeTable } from '../model/normalize';
import { backups } from './backupsPanel';
import { BACKUPS_KEY, KEEP_LOCAL, readLocalVersion, readLocalVersions, storeLocalVersion, VERSION_RECORD_PREFIX } from './versionStore';
import { autoVersion, createVersion, isAssetKeyHeld, keepBeforeReplacing, onRestoreClick, takeVersionBaseline } from './versions';

function tableWithMap(key: string): string {
  return JSON.stringify({ tokens: [], maps: [{ id: 'm', key }], scenes: [] });
}

beforeEach(() => {
  localStorage.clear();
  session.role = 'local';
  session.currentCampaign = null;
  replaceTable(state, normalizeTable(initialTableState()));
  document.body.innerHTML = '<main id="app"></main><div id="confirmBox" hidden><h2 id="cTitle"></h2><p id="cText"></p><button id="cNo"></button><button id="cYes"></button></div>';
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('local versions', () => {
  it('keep the newest fifteen: the sixteenth drops the oldest and its stored table', async () => {
    for (let i = 1; i <= KEEP_LOCAL + 1; i++) expect(await storeLocalVersion(tableWithMap(`img${i}`), `v${i}`, 1000 * i)).toBe(true);
    const list = readLocalVersions();
    expect(list).toHaveLength(KEEP_LOCAL);
    expect(list[0]).toEqual({ id: 16000, label: 'v16', t: 16000 });
    expect(list.at(-1)?.label).toBe('v2');
    await vi.waitFor(async () => expect(await localImageStore.get(VERSION_RECORD_PREFIX + 1000)).toBeNull());
    expect(await readLocalVersion(2000)).toMatchObject({ maps: [{ key: 'img2' }] });
    expect(isAssetKeyHeld('img1')).toBe(false);
    expect(isAssetKeyHeld('img2')).toBe(true);
  });

  it('made in the same millisecond, both stay', async () => {
    await storeLocalVersion(tableWithMap('a'), 'one', 5);
    await storeLocalVersion(tableWithMap('b'), 'two', 5);
    expect(readLocalVersions().map((v) => v.label)).toEqual(['two', 'one']);
  });

  it('an unreadable list counts as empty, and a broken entry is left out', () => {
    localStorage.setItem(BACKUPS_KEY, '{oops');
    expect(readLocalVersions()).toEqual([]);
    localStorage.setItem(BACKUPS_KEY, JSON.stringify([{ id: 1, t: 1, label: 'ok' }, { id: 'x', t: 2 }, null]));
    expect(readLocalVersions()).toEqual([{ id: 1, t: 1, label: 'ok' }]);
  });

  it('a failed write keeps no version and leaves the last text alone', async () => {
    vi.spyOn(localImageStore, 'put').mockResolvedValue(false);
    backups.last = 'before';
    expect(await createVersion('Version manuelle')).toBe(false);
    expect(backups.last).toBe('before');
    expect(readLocalVersions()).toEqual([]);
  });

  it('players keep none', async () => {
    session.role = 'player';
    expect(await createVersion('Automatique')).toBe(false);
  });
});

describe('replacing the table', () => {
  it('asks first when the version before it could not be stored', async () => {
    vi.spyOn(localImageStore, 'put').mockResolvedValue(false);
    const answer = keepBeforeReplacing('Avant import');
    await vi.waitFor(() => expect(isConfirmOpen()).toBe(true));
    closeConfirm(false);
    expect(await answer).toBe(false);
  });

  it('asks nothing when the version is stored', async () => {
    expect(await keepBeforeReplacing('Avant import')).toBe(true);
    expect(isConfirmOpen()).toBe(false);
    expect(readLocalVersions()[0].label).toBe('Avant import');
  });
});

describe('automatic versions', () => {
  it('wait for a change after table entry, and two ticks without one store one version', async () => {
    resetUndoHistory();
    takeVersionBaseline();
    await autoVersion();
    expect(readLocalVersions()).toEqual([]);
    state.round = 4;
    await autoVersion();
    await autoVersion();
    expect(readLocalVersions().map((v) => v.label)).toEqual(['Automatique']);
  });

  it('store nothing while the table is not shown', async () => {
    document.getElementById('app')!.hidden = true;
    resetUndoHistory();
    takeVersionBaseline();
    state.round = 4;
    await autoVersion();
    expect(readLocalVersions()).toEqual([]);
  });
});

describe('a removed map’s file', () => {
  it('is held while an undo step refers to it', () => {
    resetUndoHistory();
    state.maps = [{ id: 'm1', key: 'imgUndo', kind: 'img', name: 'Carte', x: 0, y: 0, w: 1, h: 1, scale: 1 }];
    recordUndoStep(undefined, 1);
    state.maps = [];
    recordUndoStep(undefined, 5000);
    expect(isAssetKeyHeld('imgUndo')).toBe(true);
    expect(isAssetKeyHeld('imgOther')).toBe(false);
  });
});

describe('the restore button', () => {
  it('restores on a second click within three seconds; another version re-arms', () => {
    vi.useFakeTimers();
    onRestoreClick(1, 0);
    expect(backups.arm).toEqual({ id: 1, t: 0 });
    onRestoreClick(2, 1000);
    expect(backups.arm).toEqual({ id: 2, t: 1000 });
    onRestoreClick(2, 4500);
    expect(backups.arm).toEqual({ id: 2, t: 4500 });
    onRestoreClick(2, 5000);
    expect(backups.arm).toBeNull();
  });
});
