// A stored table brought onto the page: merged, repaired, its missing vision filled with the
// demonstration crypt's, and a legacy map image turned into a placed map.
import { routines } from '../core/routines';
import { state, type TableState } from '../core/state';
import { adoptTable } from '../core/table-adoption';
import { changeTable } from '../core/table-changes';
import { isRecord } from '../model/repair';
import { linkDisplayedScene } from '../model/normalize';
import type { MapTile } from '../model/maps';
import { makeId } from '../common/assetKeys';
import { imageStore } from '../maps/imageStore';
import { mapImageCache } from '../maps/mapImages';
import { withoutLabel, type PublicationLabel } from './publicationLabel';

export const LEGACY_MAP_NAME = 'Carte importée';
const IMAGE_DATA_URL = /^data:image\/[a-z0-9.+-]+[;,]/i;

/** A legacy map image becomes a placed map of its natural size once it has loaded; a broken one is left out. */
function importLegacyMap(dataUrl: string, scale: number): void {
  if (!IMAGE_DATA_URL.test(dataUrl)) return;
  const tile: MapTile = { id: makeId('t'), key: makeId('img'), kind: 'img', name: LEGACY_MAP_NAME, x: 0, y: 0, w: 1, h: 1, scale };
  const img = new Image();
  img.onload = () => {
    tile.w = img.naturalWidth;
    tile.h = img.naturalHeight;
    mapImageCache.set(tile.key!, img);
    void imageStore.put(tile.key!, dataUrl);
    changeTable({ maps: true, geometry: true }, (table) => void (table.maps ??= []).push(tile));
    routines.fitView();
  };
  img.src = dataUrl;
}

function legacyScale(stored: Record<string, unknown> | null): number {
  const scale = stored?.mapScale;
  return typeof scale === 'number' && Number.isFinite(scale) && scale > 0 ? scale : 1;
}

/** Whether a stored value is a table at all: one with a tokens list. */
export function holdsTable(stored: unknown): stored is Record<string, unknown> {
  return isRecord(stored) && Array.isArray(stored.tokens);
}

/**
 * Merges a stored table (one with a tokens list; anything else counts as none) over the open one
 * and repairs it through the one repair every entry uses. Answers which publication of the game
 * master a stored projection says it holds.
 */
export function loadTableState(stored: unknown, options: { legacyMap?: string | null } = {}): PublicationLabel | null {
  const { table: usable, label } = holdsTable(stored) ? withoutLabel(stored) : { table: null, label: null };
  const legacyMap = typeof options.legacyMap === 'string' && options.legacyMap ? options.legacyMap : null;
  const withLegacyMap = !!legacyMap && !Array.isArray(usable?.maps);
  // Nothing to save: the table is as stored.
  changeTable(
    { whole: true },
    (table) => {
      adoptTable(table, usable);
      if (withLegacyMap) table.maps = [];
      routines.fillDemoCrypt(table);
      // The crypt filled lists the displayed scene did not share yet.
      linkDisplayedScene(table);
    },
    { save: false },
  );
  routines.showStoredView(state.scenes?.find((scene) => scene.id === state.scene)?.view);
  if (withLegacyMap) importLegacyMap(legacyMap, legacyScale(usable));
  return label;
}

/** The board of a campaign that has no saved table yet: one empty scene; the campaign's options stay. */
export function resetToEmptyBoard(): void {
  const empty: Partial<TableState> = {
    tokens: [], maps: [], walls: [], doors: [], sources: [], marks: [], revealed: {}, order: [], turn: -1, round: 0,
    sound: { loops: {}, tracks: [] }, weather: { type: 'none', k: 0.6 }, backdrop: false, fog: false, ambient: 0,
    scenes: [{ id: 'sc1', name: 'Scène 1', pjPos: {}, view: null }], scene: 'sc1', partyScene: 'sc1',
  };
  changeTable({ whole: true }, (table) => void Object.assign(table, empty), { save: false });
}
