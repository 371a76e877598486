// Records of this subsystem that the table state holds; refined where they are drawn and edited.

export interface WeatherState {
  [field: string]: unknown;
}

export interface SceneSound {
  [field: string]: unknown;
}

export interface SoundLibrary {
  [field: string]: unknown;
}
