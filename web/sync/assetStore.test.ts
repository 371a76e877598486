import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine } from '../core/routines';
import { NET, session } from '../core/session';
import { initialTableState, replaceTable, writableTable as state } from '../core/state';
import { imageStore, localImageStore } from '../maps/imageStore';
import type { Token } from '../model/token';

/** What the fake bucket received, and its answer. */
const bucket = vi.hoisted(() => ({
  uploads: [] as { path: string; body: Blob; options: Record<string, unknown> }[],
  error: null as { message: string } | null,
  /** Holds the answer until released. */
  gate: null as Promise<void> | null,
}));

vi.mock('./backend', () => ({
  backendClient: {
    storage: {
      from: (name: string) => ({
        upload: async (path: string, body: Blob, options: Record<string, unknown>) => {
          bucket.uploads.push({ path: `${name}:${path}`, body, options });
          if (bucket.gate) await bucket.gate;
          return { error: bucket.error };
        },
      }),
    },
  },
}));

const { dataUrlToBlob, installOnlineImageStore, publicAssetUrl, uploadInlinePortraits } = await import('./assetStore');
installOnlineImageStore();

const lines: string[] = [];

beforeEach(() => {
  bucket.uploads.length = 0;
  bucket.error = null;
  bucket.gate = null;
  lines.length = 0;
  NET.on = true;
  session.currentCampaign = { id: 'c1', name: 'C', gm: 'u-gm' };
  provideRoutine('showSystemLine', (html: string) => void lines.push(html));
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('dataUrlToBlob', () => {
  it.each([
    ['Base64 with a type', 'data:image/png;base64,aGk=', 'image/png', 'hi'],
    ['Base64 without a type', 'data:;base64,aGk=', 'application/octet-stream', 'hi'],
    ['percent-encoded text', 'data:text/plain,h%C3%A9%20!', 'text/plain', 'hé !'],
    ['a type with parameters', 'data:text/plain;charset=utf-8,ok', 'text/plain', 'ok'],
  ])('reads %s', async (_case, url, type, text) => {
    const blob = dataUrlToBlob(url)!;
    expect(blob.type).toBe(type);
    expect(await blob.text()).toBe(text);
  });

  it.each([
    ['broken Base64', 'data:image/png;base64,@@@'],
    ['broken percent-encoding', 'data:text/plain,%E0%A4%A'],
    ['no comma', 'data:image/png;base64'],
    ['an address', 'https://x.example/a.png'],
  ])('refuses %s', (_case, url) => {
    expect(dataUrlToBlob(url)).toBeNull();
  });
});

describe('the online store', () => {
  it('uploads a data URL into the campaign’s folder, replacing, cached for a year', async () => {
    expect(await imageStore.put('mp1', 'data:image/png;base64,aGk=')).toBe(true);
    expect(bucket.uploads).toHaveLength(1);
    expect(bucket.uploads[0].path).toBe('assets:c1/mp1');
    expect(bucket.uploads[0].options).toEqual({ contentType: 'image/png', upsert: true, cacheControl: '31536000' });
  });

  it.each([
    ['a refused upload', 'data:image/png;base64,aGk=', { message: 'trop <gros>' }, 'Envoi du fichier impossible : trop &lt;gros&gt;'],
    ['a data URL that does not decode', 'data:image/png;base64,@@@', null, 'Envoi du fichier impossible : fichier illisible'],
  ])('fails on %s, and says so', async (_case, value, error, line) => {
    bucket.error = error;
    expect(await imageStore.put('mp1', value)).toBe(false);
    expect(lines).toEqual([line]);
  });

  it('answers any key with its public address, and deletes nothing', async () => {
    expect(await imageStore.get('never')).toBe(publicAssetUrl('never'));
    expect(publicAssetUrl('never')).toMatch(/\/storage\/v1\/object\/public\/assets\/c1\/never$/);
    const del = vi.spyOn(localImageStore, 'del');
    await imageStore.del('mp1');
    expect(del).not.toHaveBeenCalled();
  });

  it('offline, forwards every operation to the browser’s database', async () => {
    NET.on = false;
    const put = vi.spyOn(localImageStore, 'put').mockResolvedValue(true);
    const get = vi.spyOn(localImageStore, 'get').mockResolvedValue('local');
    expect(await imageStore.put('k', 'data:,x')).toBe(true);
    expect(await imageStore.get('k')).toBe('local');
    expect([put.mock.calls, get.mock.calls, bucket.uploads]).toEqual([[['k', 'data:,x']], [['k']], []]);
  });
});

describe('uploadInlinePortraits', () => {
  it('replaces an inline portrait by its address, unless the token changed it meanwhile', async () => {
    replaceTable(state, initialTableState());
    const token = { id: 5, name: 'Vex', img: 'data:image/png;base64,aGk=', imgSrc: 'data:image/png;base64,aGk=' } as Token;
    state.tokens = [token];
    let release!: () => void;
    bucket.gate = new Promise((resolve) => (release = resolve));
    const done = uploadInlinePortraits(token);
    token.img = 'https://x.example/new.png';
    release();
    await done;
    expect(token.img).toBe('https://x.example/new.png');
    expect(token.imgSrc).toMatch(/\/assets\/c1\/pt/);
    expect(bucket.uploads).toHaveLength(2);
  });
});
