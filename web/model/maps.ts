// Records of placed maps and backdrops.

/** A key of the image store; see `makeId`. */
export type AssetKey = string;

/** A map placed on the board; maps are drawn in list order, the last on top. */
export interface MapTile {
  /** `makeId`("t"), or "demo" for the demonstration crypt. */
  id: string;
  /** Stored image or animation (prefix "img"); absent for the demonstration crypt. */
  key?: AssetKey;
  /** "demo" is painted by the page, "img" comes from the image store. */
  kind: 'img' | 'demo';
  /** Animated map: a GIF or a video. */
  anim?: 'gif' | 'video';
  /** Name shown in the map panel. */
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
  /** Flipped horizontally (fx) or vertically (fy). */
  fx?: true;
  fy?: true;
}

/** false: none; true: the legacy image under the fixed key "backdrop"; otherwise a "bk" key. */
export type BackdropRef = boolean | AssetKey;
