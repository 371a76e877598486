// Keys of stored files and ids of records. A new one is a prefix, the time in base 36 and four
// random characters; a key read from a file or a message names a file only in the safe characters.

/** A stored file's key: nothing that could reach outside the campaign's folder or the store's key space. */
const ASSET_KEY = /^[A-Za-z0-9:_-]+$/;
/** The personal library's local list in the file database (never sent to the campaign's files). */
export const LIBRARY_KEY = 'tb-library';
const SUFFIX_LENGTH = 4;
const BASE = 36;
/** The largest multiple of 36 below 256: bytes at or above it are drawn again so every digit is equally likely. */
const UNBIASED_BYTE_LIMIT = 252;

let issuedStamp = '';
const issuedThisStamp = new Set<string>();

function randomSuffix(): string {
  let out = '';
  const bytes = new Uint8Array(16);
  while (out.length < SUFFIX_LENGTH) {
    crypto.getRandomValues(bytes);
    for (const b of bytes) {
      if (b >= UNBIASED_BYTE_LIMIT) continue;
      out += (b % BASE).toString(BASE);
      if (out.length === SUFFIX_LENGTH) break;
    }
  }
  return out;
}

/**
 * A new key: two files or records made in the same millisecond must never share one, so the
 * suffixes already handed out for the current stamp are drawn again.
 */
export function makeId(prefix: string): string {
  let stamp = Date.now().toString(BASE);
  if (stamp !== issuedStamp) {
    // The clock may step back; an older stamp's suffixes are then forgotten, which is safe only
    // because the stamp itself still differs from every key handed out in that later millisecond.
    issuedStamp = stamp;
    issuedThisStamp.clear();
  }
  // All 36^4 suffixes of one millisecond taken: move on to a stamp no key of this page used yet.
  if (issuedThisStamp.size >= BASE ** SUFFIX_LENGTH) {
    stamp = issuedStamp = (parseInt(issuedStamp, BASE) + 1).toString(BASE);
    issuedThisStamp.clear();
  }
  let suffix = randomSuffix();
  while (issuedThisStamp.has(suffix)) suffix = randomSuffix();
  issuedThisStamp.add(suffix);
  return prefix + stamp + suffix;
}

export function isAssetKey(key: string): boolean {
  return ASSET_KEY.test(key);
}
