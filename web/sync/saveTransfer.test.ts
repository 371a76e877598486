import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeConfirm, isConfirmOpen } from '../core/confirm';
import { session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { imageStore, localImageStore } from '../maps/imageStore';
import { normalizeTable } from '../model/normalize';
import { backups } from './backupsPanel';
import { readSaveText } from './saveFile';
import { importSaveFile, toDataUrl } from './saveTransfer';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function pendingFile(): void {
  backups.pending = readSaveText(
    JSON.stringify({
      format: 'tessarine-box',
      name: 'Crypte',
      state: { tokens: [{ id: 40, name: 'Importé' }], round: 'trois', view: 'nulle part' },
      assets: { img9: PNG, 'bk:1': PNG, 'tb-library': PNG },
    }),
  );
}

beforeEach(() => {
  localStorage.clear();
  session.role = 'local';
  session.currentCampaign = null;
  replaceTable(state, normalizeTable(initialTableState()));
  document.body.innerHTML =
    '<main id="app"></main><section id="backupPanel"><div id="backupBody"></div></section><div id="confirmBox" hidden><h2 id="cTitle"></h2><p id="cText"></p><button id="cNo"></button><button id="cYes"></button></div>';
});

afterEach(() => vi.restoreAllMocks());

describe('importSaveFile', () => {
  it('replaces the table with the file’s, repaired, and stores its files but never over a version or the library', async () => {
    pendingFile();
    const put = vi.spyOn(imageStore, 'put');
    await importSaveFile();
    expect(state.tokens.map((t) => t.name)).toEqual(['Importé']);
    expect(state.round).toBe(0);
    expect(put.mock.calls.map(([key]) => key)).toContain('img9');
    expect(put.mock.calls.map(([key]) => key)).not.toContain('bk:1');
    expect(put.mock.calls.map(([key]) => key)).not.toContain('tb-library');
    expect(backups.pending).toBeNull();
    expect(document.querySelector('#bkMsg')?.textContent).toBe('Sauvegarde « Crypte » importée.');
  });

  it('asks before replacing a table it could not keep, and keeps it when told no', async () => {
    pendingFile();
    vi.spyOn(localImageStore, 'put').mockResolvedValue(false);
    const done = importSaveFile();
    await vi.waitFor(() => expect(isConfirmOpen()).toBe(true));
    closeConfirm(false);
    await done;
    expect(state.tokens).toHaveLength(5);
    expect(document.querySelector('#bkMsg')?.textContent).toBe('Import annulé : la partie actuelle est restée en place.');
  });
});

describe('toDataUrl', () => {
  it.each([
    ['a data URL as it is', PNG, PNG],
    ['a binary read', new Blob(['hi'], { type: 'text/plain' }), 'data:text/plain;base64,aGk='],
    ['nothing for another value', 12, null],
  ])('gives %s', async (_case, value, expected) => {
    expect(await toDataUrl(value)).toBe(expected);
  });

  it('gives null for an address that cannot be fetched', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('', { status: 404 }));
    expect(await toDataUrl('https://example.test/gone.png')).toBeNull();
  });
});
