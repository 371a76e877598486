// Records of the ambience: weather, sounds and their library.
import type { AssetKey } from './maps';

export type WeatherType = 'none' | 'rain' | 'storm' | 'snow' | 'fog' | 'embers';

/** A scene's weather overlay. */
export interface WeatherState {
  /** Kind of weather; "none" by default. */
  type: WeatherType | string;
  /** Intensity 0.1–1; 0.6 by default. */
  k: number;
}

/** A sound imported into a scene. */
export interface SoundTrack {
  /** `makeId`("tr"). */
  id: string;
  /** The audio file in the image store (prefix "snd"). */
  key: AssetKey;
  /** File name without its extension, at most 50 characters. */
  name: string;
  /** The track's own volume 0–1. */
  vol: number;
  /** Replays at the end. */
  loop: boolean;
  /** Should be playing. */
  playing: boolean;
}

/** A scene's sounds. */
export interface SceneSound {
  /** Ambience loops that play, sound id to volume 0–1; a loop that is off has no entry. */
  loops: Record<string, number>;
  /** Imported sounds, in the order of import. */
  tracks: SoundTrack[];
}

/** A sound file added by the game master. */
export interface CustomSound {
  /** `makeId`("cl") for loops, `makeId`("cs") for effects. */
  id: string;
  /** At most 40 characters. */
  name: string;
  /** Image store key (prefix "lib"). */
  key: AssetKey;
}

/** The campaign's sound files, shared by all scenes. */
export interface SoundLibrary {
  /** Built-in sound id to the file that replaces it. */
  over: Record<string, { key: AssetKey; name: string }>;
  /** Added ambience loops. */
  loops: CustomSound[];
  /** Added effects. */
  sfx: CustomSound[];
}

/** One critical sound: none (""), the built-in ("base") or an imported file ("perso"). */
export interface CritSound {
  mode: '' | 'base' | 'perso';
  /** The file's address, or "idb:" + image store key offline. */
  src?: string;
  /** The imported file's name. */
  name?: string;
}

/** Sounds of a natural 20 ("crit") and a natural 1 ("fumble"); absent: no sound. */
export interface CritSoundSetting {
  crit?: CritSound;
  fumble?: CritSound;
}
