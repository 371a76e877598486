// Browser-storage keys of earlier versions began with "ovd-"; the page now writes "tb-" keys.

const LEGACY_PREFIX = 'ovd-';
const KEY_PREFIX = 'tb-';

/**
 * Renames every legacy key of each storage, last index first (removals shift the ones after).
 * An existing "tb-" value wins. The legacy key goes only once its value is safe: when writing
 * the new key fails (a full storage), the legacy key stays so its value is never lost. Any
 * storage error ends the migration; keys not yet visited stay as they are.
 */
export function migrateLegacyStorage(stores: () => Storage[] = () => [localStorage, sessionStorage]): void {
  try {
    for (const store of stores()) {
      for (let i = store.length - 1; i >= 0; i--) {
        const key = store.key(i);
        if (key === null || !key.startsWith(LEGACY_PREFIX)) continue;
        const newKey = KEY_PREFIX + key.slice(LEGACY_PREFIX.length);
        if (store.getItem(newKey) === null) {
          const value = store.getItem(key);
          if (value !== null) store.setItem(newKey, value);
        }
        store.removeItem(key);
      }
    }
  } catch {
    // Storage refused (private mode, quota): the remaining keys wait for the next load.
  }
}
