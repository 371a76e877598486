// Files of the table live in the browser's database under asset keys; older tables kept them in a
// database of another name, which is read for keys missing here and copied forward.

const DB_NAME = 'tessarine-box';
const LEGACY_DB_NAME = 'ovd';
const STORE = 'img';

export interface ImageStore {
  put(key: string, value: unknown): Promise<boolean>;
  get(key: string): Promise<unknown>;
  del(key: string): Promise<void>;
}

function openDatabase(name: string, create: boolean): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) {
        if (create) db.createObjectStore(STORE);
        else request.transaction?.abort();
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
}

/** The legacy database is only read: opening it must never create it or its store. */
function openLegacy(): Promise<IDBDatabase | null> {
  return openDatabase(LEGACY_DB_NAME, false).then(
    (db) => (db.objectStoreNames.contains(STORE) ? db : (db.close(), null)),
    () => null,
  );
}

let current: Promise<IDBDatabase> | null = null;
let legacy: Promise<IDBDatabase | null> | null = null;

// One opening per page, shared by every call: a failed opening stays failed.
function currentDb(): Promise<IDBDatabase> {
  current ??= openDatabase(DB_NAME, true);
  return current;
}

function legacyDb(): Promise<IDBDatabase | null> {
  legacy ??= openLegacy();
  return legacy;
}

function readKey(db: IDBDatabase, key: string): Promise<unknown> {
  return new Promise((resolve) => {
    try {
      const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(key);
      request.onsuccess = () => resolve(request.result ?? null);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

async function put(key: string, value: unknown): Promise<boolean> {
  try {
    const db = await currentDb();
    return await new Promise<boolean>((resolve) => {
      const tx = db.transaction(STORE, 'readwrite');
      tx.oncomplete = () => resolve(true);
      tx.onerror = () => resolve(false);
      tx.onabort = () => resolve(false);
      tx.objectStore(STORE).put(value, key);
    });
  } catch {
    return false;
  }
}

async function get(key: string): Promise<unknown> {
  let value: unknown = null;
  try {
    value = await readKey(await currentDb(), key);
  } catch {
    value = null;
  }
  if (value !== null) return value;
  const old = await legacyDb();
  if (!old) return null;
  const found = await readKey(old, key);
  if (found === null) return null;
  void put(key, found);
  return found;
}

async function del(key: string): Promise<void> {
  try {
    const db = await currentDb();
    db.transaction(STORE, 'readwrite').objectStore(STORE).delete(key);
  } catch {
    // A record that cannot be removed only costs space.
  }
}

/** This browser's database, whatever the table: for what never leaves the browser. */
export const localImageStore: ImageStore = { put, get, del };

/** The table's files: this browser's database, or the campaign's bucket once online play installs it. */
export const imageStore: ImageStore = { ...localImageStore };

