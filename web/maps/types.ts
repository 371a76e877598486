// Records of this subsystem that the table state holds; refined where they are drawn and edited.

export interface MapTile {
  [field: string]: unknown;
}

export interface BackdropImage {
  [field: string]: unknown;
}

export interface Scene {
  [field: string]: unknown;
}

/** The backdrop behind the maps: false for none. */
export type BackdropRef = false | BackdropImage;
