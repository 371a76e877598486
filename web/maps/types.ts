// Records of placed maps and backdrops that the table state holds.

/** A key of the image store; see `makeId`. */
export type AssetKey = string;

/** A map placed on the board; maps are drawn in list order, the last on top. */
export interface MapTile {
  /** `makeId`("t"), or "demo" for the demonstration crypt. */
  id: string;
  /** Stored image or animation (prefix "img"); absent for the demonstration crypt. */
  key?: AssetKey;
  kind: 'img' | 'demo';
  anim?: 'gif' | 'video';
  name: string;
  /** Top-left corner of the axis-aligned bounding box after rotation, world px. */
  x: number;
  y: number;
  /** Size of the stored image or of the animation's frame, px. */
  w: number;
  h: number;
  /** Board pixels per image pixel, 0.1–4. */
  scale: number;
  /** This map's darkness 0–0.95; the table's applies when absent. */
  ambient?: number;
  /** A preview is stored under key + "-p". */
  pv?: boolean;
  /** Rotation in degrees, −180 to 180. */
  ang?: number;
  /** Legacy quarter turns, read only when `ang` is absent. */
  rot?: number;
  fx?: true;
  fy?: true;
}

export interface Scene {
  [field: string]: unknown;
}

/** false: none; true: the legacy image under the fixed key "backdrop"; otherwise a "bk" key. */
export type BackdropRef = boolean | AssetKey;
