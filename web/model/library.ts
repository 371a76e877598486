// The personal library's records: characters and maps kept to be placed again in any table.
import type { Token } from './token';
import type { MapTile } from './maps';
import type { Door, LightSource, Wall } from './vision';

export interface LibraryMap {
  /** The map with x and y at 0. */
  map: MapTile;
  /** Walls, doors and lights that lay on the map, relative to its top-left corner. */
  walls: Wall[];
  doors: Door[];
  sources: LightSource[];
  /** Locally: the stored image itself. */
  img: string | null;
  /** Online: the image's address. */
  url: string | null;
}

export interface LibraryEntry {
  /** The backend row's id online; `makeId`("lib") locally. */
  id: string;
  /** A character or creature, or a map. */
  kind: 'char' | 'map';
  /** The token's or the map's name when saved. */
  name: string;
  /** A token without its id, place, owner and conditions; or a map. */
  data: Partial<Token> | LibraryMap;
  /** ISO 8601; the backend's online, the browser clock's locally. */
  created_at: string;
}
