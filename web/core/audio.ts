// The page's sound output: one constructor lookup shared by the ambience and the dice.

/** A new audio context, or null where the browser has none or refuses one. */
export function createAudioContext(): BaseAudioContext | null {
  const w = window as unknown as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Ctor = w.AudioContext ?? w.webkitAudioContext;
  if (!Ctor) return null;
  try {
    return new Ctor();
  } catch {
    return null;
  }
}
