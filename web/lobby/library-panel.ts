// The section "Bibliothèque" of the settings, and the ways into and out of the library: a sheet's
// "Ma bibliothèque", the workshop's "Ajouter à ma bibliothèque", and placing an entry at the table.
import { askConfirm } from '../core/confirm';
import { cssUrl, escapeHtml, queryElement, safeImageUrl, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { state, ui } from '../core/state';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import type { Token } from '../model/token';
import { fitView } from '../board/canvas';
import { normalizeSheet } from '../characters/sheets';
import { makeId } from '../maps/assetKeys';
import { imageStore } from '../maps/imageStore';
import { loadMapImage } from '../maps/mapImages';
import { itemsInRect } from '../maps/mapContents';
import { boardSize, newMapPosition } from '../maps/mapImport';
import { findMap } from '../maps/mapTool';
import { toDataUrl } from '../sync/saveTransfer';
import { mapBounds } from '../vision/mapGeometry';
import type { LibraryEntry, LibraryMap } from '../model/library';
import { characterLibraryCopy, mapLibraryCopy, placedCharacter, placedMapItems, sheetSummary } from './library-copies';
import { libraryOnline, libraryState, loadLibrary, removeFromLibrary, saveToLibrary } from './library';
import { closeSettings } from './settings';

export function saveCharacterToLibrary(token: ReadonlyToken): void {
  if (!token) return;
  void saveToLibrary('char', token.name, characterLibraryCopy(token)).then((saved) => {
    if (saved) showToast(`${token.name} est dans ta bibliothèque`);
  });
}

/** The stored image of a map: an address online, the data itself locally. */
async function mapImage(key: string | undefined): Promise<{ img: string | null; url: string | null }> {
  const value = key ? await imageStore.get(key) : null;
  if (typeof value === 'string' && /^https?:/i.test(value)) return { img: null, url: value };
  return { img: await toDataUrl(value), url: null };
}

export async function saveSelectedMapToLibrary(): Promise<void> {
  const map = findMap(ui.selectedMapId);
  if (!map) return;
  if (map.kind === 'demo') {
    showToast('La crypte d’exemple est déjà disponible partout');
    return;
  }
  showToast('Enregistrement de la carte…');
  const bounds = mapBounds(map);
  const items = itemsInRect(bounds);
  const saved = mapLibraryCopy(map, bounds, items, await mapImage(map.key));
  if (await saveToLibrary('map', map.name, saved)) showToast(`La carte « ${map.name} » est dans ta bibliothèque`);
}

function placeCharacter(entry: LibraryEntry): void {
  let name = '';
  changeTable({ tokens: 'all' }, (table) => {
    const token = placedCharacter(entry.data as Partial<Token>, table.nextId++);
    normalizeSheet(token);
    (table.roster ??= []).push(token);
    name = token.name;
  });
  showToast(`${name} est dans ta réserve`);
  routines.showSystemLine(`<b>${escapeHtml(name)}</b> rejoint la réserve depuis la bibliothèque.`);
}

async function placeMap(entry: LibraryEntry): Promise<void> {
  const saved = entry.data as LibraryMap;
  showToast('Pose de la carte…');
  const image = await toDataUrl(saved.img ?? saved.url);
  if (!image) {
    showToast('Image de la carte introuvable');
    return;
  }
  const key = makeId('img');
  if (!(await imageStore.put(key, image))) return;
  const size = mapBounds({ ...saved.map, x: 0, y: 0 });
  const { width, height } = boardSize();
  const at = newMapPosition(width, height, size.w, size.h);
  const placed = placedMapItems(saved, at, key, makeId);
  changeTable({ maps: true, geometry: true, lights: true }, (table) => {
    (table.maps ??= []).push(placed.map);
    (table.walls ??= []).push(...placed.walls);
    (table.doors ??= []).push(...placed.doors);
    (table.sources ??= []).push(...placed.sources);
  });
  // Decoded from the store like any placed map, an animated one included.
  loadMapImage(placed.map);
  if (state.maps?.length === 1) fitView();
  closeSettings();
  routines.showSystemLine(`La carte <b>${escapeHtml(placed.map.name)}</b> est posée depuis la bibliothèque, avec ses murs et ses lumières.`);
}

export async function placeLibraryEntry(entry: LibraryEntry): Promise<void> {
  if (entry.kind === 'char') placeCharacter(entry);
  else await placeMap(entry);
}

function entryPicture(entry: LibraryEntry): string | null {
  const data = entry.data as Partial<LibraryMap> & Partial<Token>;
  return safeImageUrl(entry.kind === 'map' ? (data.url ?? data.img) : data.img);
}

function cardHtml(entry: LibraryEntry, index: number): string {
  const data = entry.data as Partial<LibraryMap> & Partial<Token>;
  const initial = entry.name ? entry.name.charAt(0).toUpperCase() : '?';
  let line: string;
  if (entry.kind === 'map') {
    line = `${data.walls?.length ?? 0} murs · ${data.doors?.length ?? 0} portes · ${data.sources?.length ?? 0} lumières`;
  } else {
    const summary = sheetSummary(data);
    line = (data.pj ? 'Personnage joueur' : 'PNJ ou créature') + (summary ? ' · ' + summary : '');
  }
  const use = entry.kind === 'map' ? 'Poser sur le plateau' : 'Ajouter à la réserve';
  const id = escapeHtml(String(entry.id));
  return `<div class="libc"><span class="libpic" data-libpic="${index}">${entryPicture(entry) ? '' : escapeHtml(initial)}</span>
<span class="libtxt"><b>${escapeHtml(entry.name)}</b><small>${escapeHtml(line)}</small></span>
<button type="button" class="btn sm" data-libuse="${id}">${use}</button><button type="button" class="btn ghost sm" data-libdel="${id}" title="Retirer de la bibliothèque">×</button></div>`;
}

/** Pictures go through the style property, never through attribute text built here. */
function paintPictures(section: HTMLElement, entries: LibraryEntry[]): void {
  for (const pic of section.querySelectorAll<HTMLElement>('[data-libpic]')) {
    const entry = entries[Number(pic.dataset.libpic)];
    if (!entry) continue;
    const url = entryPicture(entry);
    if (url) pic.style.backgroundImage = cssUrl(url);
    else pic.style.background = String((entry.data as Partial<Token>).color || '#444');
  }
}

export async function renderLibrary(): Promise<void> {
  const section = queryElement('#gsLib');
  if (!section) return;
  section.textContent = 'Chargement de ta bibliothèque…';
  await loadLibrary();
  if (libraryState.err === 'missing') {
    section.innerHTML =
      '<div class="gsgroup"><h3>Bibliothèque à activer</h3><p class="gslead">Il reste une petite mise à jour à faire dans Supabase : ouvre <b>SQL Editor</b>, colle le contenu du fichier <code>supabase/migration-005.sql</code> du projet, puis clique sur <b>Run</b>.</p></div>';
    return;
  }
  const list = libraryState.list ?? [];
  const where = libraryOnline() ? '' : ' (en partie locale, la bibliothèque est gardée dans ce navigateur)';
  const groupHtml = (kind: LibraryEntry['kind'], title: string, none: string) => {
    const cards = list.map((entry, i) => (entry.kind === kind ? cardHtml(entry, i) : '')).join('');
    const count = list.filter((entry) => entry.kind === kind).length;
    return `<div class="gsgroup"><h3>${title} <small>${count}</small></h3>${cards || `<p class="legend">${none}</p>`}</div>`;
  };
  section.innerHTML =
    `<p class="gslead">Tes personnages, créatures et cartes, réutilisables dans toutes tes campagnes${where}. Pour y ajouter quelque chose : « Ma bibliothèque » dans la fiche (Suivi du jeton), ou « Ajouter à ma bibliothèque » dans l’atelier du cartographe.</p>` +
    groupHtml('char', 'Personnages et créatures', 'Aucun pour l’instant.') +
    groupHtml('map', 'Cartes', 'Aucune pour l’instant.');
  paintPictures(section, list);
}

async function onLibraryClick(event: MouseEvent): Promise<void> {
  const button = (event.target as Element).closest<HTMLElement>('[data-libuse],[data-libdel]');
  if (!button) return;
  const id = button.dataset.libuse ?? button.dataset.libdel;
  const entry = libraryState.list?.find((e) => String(e.id) === id);
  if (!entry) return;
  if (button.dataset.libuse !== undefined) {
    await placeLibraryEntry(entry);
    return;
  }
  const confirmed = await askConfirm({
    title: `Retirer « ${entry.name} » ?`,
    text: 'Il disparaîtra de ta bibliothèque. Ce qui est déjà posé dans tes campagnes ne change pas.',
    ok: 'Retirer',
  });
  if (!confirmed) return;
  await removeFromLibrary(String(entry.id));
  await renderLibrary();
}

export function bindLibrary(): void {
  queryElement('#gsLib')?.addEventListener('click', (event) => void onLibraryClick(event));
}
