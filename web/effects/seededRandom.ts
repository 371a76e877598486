// A small repeatable generator: a ground pattern drawn from an instance's seed looks the same in
// every frame without being stored.

const TWO_32 = 2 ** 32;

export function seededRandom(seed: number): () => number {
  let s = seed >>> 0 || 1;
  return () => {
    // The product stays below 2^53, so it is exact before the modulo.
    s = (s * 1664525 + 1013904223) % TWO_32;
    return s / TWO_32;
  };
}
