// What the personal library keeps of a character or a map, and what it puts back into a table.
import type { ReadonlyToken } from '../core/helpers';
import type { Token } from '../model/token';
import type { MapTile } from '../model/maps';
import type { DeepReadonly } from '../model/readonly';
import type { Door, LightSource, Wall } from '../model/vision';
import type { LibraryMap } from '../model/library';

/** What belongs to one table only: its place, its owner, its conditions. */
const TABLE_ONLY_FIELDS = ['id', 'x', 'y', 'owner', 'conds', 'condT'] as const;

export function characterLibraryCopy(token: ReadonlyToken): Partial<Token> {
  const copy = structuredClone(token) as Partial<Token>;
  for (const field of TABLE_ONLY_FIELDS) delete copy[field];
  return copy;
}

/** A character back at a table: the next id, in the reserve's corner, visible, without conditions. */
export function placedCharacter(data: Partial<Token>, id: number): Token {
  return { ...structuredClone(data), id, x: 0, y: 0, hidden: false, conds: [] } as Token;
}

function shifted<T extends { x1: number; y1: number; x2: number; y2: number }>(item: T, dx: number, dy: number): T {
  return { ...structuredClone(item), x1: item.x1 + dx, x2: item.x2 + dx, y1: item.y1 + dy, y2: item.y2 + dy };
}

export function mapLibraryCopy(
  map: DeepReadonly<MapTile>,
  origin: { x: number; y: number },
  items: DeepReadonly<{ walls: Wall[]; doors: Door[]; sources: LightSource[] }>,
  image: { img: string | null; url: string | null },
): LibraryMap {
  return {
    map: { ...structuredClone(map), x: 0, y: 0 },
    walls: items.walls.map((w) => shifted(w, -origin.x, -origin.y)),
    doors: items.doors.map((d) => shifted(d, -origin.x, -origin.y)),
    sources: items.sources.map((s) => ({ ...structuredClone(s), x: s.x - origin.x, y: s.y - origin.y })),
    ...image,
  };
}

/** The saved map and what lay on it at a new place, each with a new id from `newId`. */
export function placedMapItems(
  saved: LibraryMap,
  at: { x: number; y: number },
  key: string,
  newId: (prefix: string) => string,
): { map: MapTile; walls: Wall[]; doors: Door[]; sources: LightSource[] } {
  return {
    map: { ...structuredClone(saved.map), id: newId('t'), key, pv: false, x: at.x, y: at.y },
    walls: (saved.walls ?? []).map((w) => ({ ...shifted(w, at.x, at.y), id: newId('w') })),
    doors: (saved.doors ?? []).map((d) => ({ ...shifted(d, at.x, at.y), id: newId('d') })),
    sources: (saved.sources ?? []).map((s) => ({ ...structuredClone(s), id: newId('s'), x: s.x + at.x, y: s.y + at.y })),
  };
}

/** Class and level, then race, for a D&D sheet; nothing for a custom one. */
export function sheetSummary(data: Partial<Token>): string {
  const sheet = data.sheet as { kind?: string; cls?: unknown; level?: unknown; race?: unknown } | undefined;
  if (!sheet || sheet.kind === 'custom') return '';
  const clsLevel = `${sheet.cls ?? ''} ${sheet.level ?? ''}`.trim();
  return [clsLevel, String(sheet.race ?? '').trim()].filter(Boolean).join(' · ');
}
