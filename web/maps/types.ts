// Records of placed maps, backdrops and scenes live in the table model.
export type { AssetKey, BackdropRef, MapTile } from '../model/maps';
export type { Scene } from '../model/scene';
