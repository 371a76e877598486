import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function seedLegacy(key: string, value: unknown): Promise<void> {
  await new Promise<void>((resolve, reject) => {
    const req = indexedDB.open('ovd', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('img');
    req.onsuccess = () => {
      const tx = req.result.transaction('img', 'readwrite');
      tx.objectStore('img').put(value, key);
      tx.oncomplete = () => {
        req.result.close();
        resolve();
      };
    };
    req.onerror = () => reject(req.error);
  });
}

async function freshStore() {
  vi.resetModules();
  return (await import('./imageStore')).imageStore;
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

describe('imageStore', () => {
  it('keeps what it is given, returns null for unknown keys and deletes', async () => {
    const store = await freshStore();
    const blob = { kind: 'structured', n: [1, 2] };
    expect(await store.put('img1', 'data:image/webp;base64,AAAA')).toBe(true);
    expect(await store.put('v', blob)).toBe(true);
    expect(await store.get('img1')).toBe('data:image/webp;base64,AAAA');
    expect(await store.get('v')).toEqual(blob);
    expect(await store.get('nothing')).toBeNull();
    await store.del('img1');
    await new Promise((r) => setTimeout(r, 10));
    expect(await store.get('img1')).toBeNull();
  });

  it('copies a key found only in the legacy database forward, leaving the legacy one untouched', async () => {
    await seedLegacy('bk123', 'data:old');
    const store = await freshStore();
    expect(await store.get('bk123')).toBe('data:old');
    await new Promise((r) => setTimeout(r, 10));
    // Read the current database directly: a read through the store would fall back to the legacy one.
    const value = await new Promise((resolve) => {
      const req = indexedDB.open('tessarine-box', 1);
      req.onsuccess = () => {
        const get = req.result.transaction('img').objectStore('img').get('bk123');
        get.onsuccess = () => resolve(get.result);
      };
    });
    expect(value).toBe('data:old');
  });

  it('never creates the legacy database when it does not exist', async () => {
    const store = await freshStore();
    expect(await store.get('missing')).toBeNull();
    const names = (await indexedDB.databases()).map((d) => d.name);
    expect(names).not.toContain('ovd');
  });

  it('answers false and null when the database cannot be opened', async () => {
    globalThis.indexedDB = {
      open: () => {
        throw new Error('denied');
      },
    } as unknown as IDBFactory;
    const store = await freshStore();
    expect(await store.put('k', 1)).toBe(false);
    expect(await store.get('k')).toBeNull();
    await expect(store.del('k')).resolves.toBeUndefined();
  });
});
