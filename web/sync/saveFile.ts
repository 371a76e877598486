// The save file: a whole table with its files, taken out of the system and brought back. A file
// read from disk comes from anyone, so everything in it is checked before it is used.
import { isRecord, oneOf, text, type Raw } from '../model/repair';
import { isAssetKey } from '../common/assetKeys';

export const SAVE_FORMAT = 'tessarine-box';
/** Files written before the system took its present name. */
export const LEGACY_SAVE_FORMAT = 'orvande';
export const SAVE_FILE_VERSION = 1;
export const LOCAL_SAVE_NAME = 'Partie locale';
export const NOT_A_SAVE_TEXT = 'ce fichier n’est pas une sauvegarde de Mirecrest';

const SLUG_FALLBACK = 'partie';
const FILE_SUFFIX = '.tessarine.json';
/** Only pictures and sounds are stored under a table's keys. */
const MEDIA_DATA_URL = /^data:(image|audio|video)\/[A-Za-z0-9.+-]+[;,]/i;
export const JOURNAL_TITLE_MAX = 120;
const BYTES_PER_MIB = 1024 * 1024;

const MONTHS = [
  'janvier', 'février', 'mars', 'avril', 'mai', 'juin',
  'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre',
];

/** A journal entry as an online file carries it. */
export interface SaveJournalEntry {
  title: string;
  body: string;
  visibility: 'all' | 'gm' | 'me';
  created_at: string;
  updated_at: string;
}

export interface SaveFile {
  format: string;
  version: number;
  exportedAt: string;
  name: string;
  /** The serialized table. */
  state: Raw;
  /** Online only: the campaign's journal; the local journal travels inside the state. */
  journal?: SaveJournalEntry[];
  /** Asset key to data URL. */
  assets: Record<string, string>;
}

/** A name for a file: ASCII letters and digits in lower case, other runs as "-". */
export function fileSlug(name: string): string {
  const slug = (name || SLUG_FALLBACK)
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[^A-Za-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .toLowerCase();
  return slug || SLUG_FALLBACK;
}

export function saveFileName(name: string, exportedAt: Date): string {
  return `${fileSlug(name)}-${exportedAt.toISOString().slice(0, 10)}${FILE_SUFFIX}`;
}

/** "Fichier téléchargé (1,4 Mo)." */
export function downloadedText(bytes: number): string {
  return `Fichier téléchargé (${(bytes / BYTES_PER_MIB).toFixed(1).replace('.', ',')} Mo).`;
}

/** "14 décembre à 21:05", in the browser's time zone. */
export function formatBackupDate(time: number | string | Date): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getDate()} ${MONTHS[date.getMonth()]} à ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

function records(value: unknown): Raw[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

/** The displayed scene (the top level) first, then every other scene. */
function sceneHolders(table: Raw): Raw[] {
  return [table, ...records(table.scenes).filter((scene) => scene.id !== table.scene)];
}

/** Every file a table refers to by key, each once: maps, backdrops and sound tracks of every scene, then the sound library. */
export function assetKeysOf(table: Raw): string[] {
  const keys = new Set<string>();
  const add = (key: unknown) => {
    if (typeof key === 'string' && key) keys.add(key);
  };
  for (const holder of sceneHolders(table)) {
    for (const map of records(holder.maps)) add(map.key);
    add(holder.backdrop === true ? 'backdrop' : holder.backdrop);
    for (const track of records(isRecord(holder.sound) ? holder.sound.tracks : null)) add(track.key);
  }
  const library = isRecord(table.soundLib) ? table.soundLib : {};
  for (const over of Object.values(isRecord(library.over) ? library.over : {})) if (isRecord(over)) add(over.key);
  for (const sound of [...records(library.loops), ...records(library.sfx)]) add(sound.key);
  return [...keys];
}

/** Tokens of every scene and of the reserve: the holders of portraits. */
export function portraitHolders(table: Raw): Raw[] {
  return [...sceneHolders(table).flatMap((holder) => records(holder.tokens)), ...records(table.roster)];
}

export function isMediaDataUrl(value: unknown): value is string {
  return typeof value === 'string' && MEDIA_DATA_URL.test(value);
}

/** The file's usable assets; a key or a value of another kind is skipped. */
function checkedAssets(value: unknown): Record<string, string> {
  const assets: Record<string, string> = {};
  if (!isRecord(value)) return assets;
  for (const [key, data] of Object.entries(value)) if (isAssetKey(key) && isMediaDataUrl(data)) assets[key] = data;
  return assets;
}

const visibility = oneOf('all', 'gm', 'me');

function journalEntry(entry: Raw): SaveJournalEntry {
  const title = (text(entry.title) as string | undefined)?.trim() || 'Sans titre';
  return {
    title: title.slice(0, JOURNAL_TITLE_MAX),
    body: (text(entry.body) as string | undefined) ?? '',
    visibility: (visibility(entry.visibility) as SaveJournalEntry['visibility'] | undefined) ?? 'gm',
    created_at: (text(entry.created_at) as string | undefined) ?? '',
    updated_at: (text(entry.updated_at) as string | undefined) ?? '',
  };
}

/**
 * A save file from its text, or an error saying why it is none. Assets and journal entries are
 * checked here; the table itself goes through the one repair when it is applied.
 */
export function readSaveText(source: string): SaveFile {
  const parsed: unknown = JSON.parse(source);
  if (
    !isRecord(parsed) ||
    (parsed.format !== SAVE_FORMAT && parsed.format !== LEGACY_SAVE_FORMAT) ||
    !isRecord(parsed.state) ||
    !Array.isArray(parsed.state.tokens)
  ) {
    throw new Error(NOT_A_SAVE_TEXT);
  }
  const state = parsed.state;
  // The local journal travels inside the table: its entries obey the same limits.
  if (Array.isArray(state.journal)) {
    state.journal = state.journal.map((entry) => (isRecord(entry) ? { ...entry, ...journalEntry(entry) } : entry));
  }
  const file: SaveFile = {
    format: parsed.format,
    version: typeof parsed.version === 'number' ? parsed.version : SAVE_FILE_VERSION,
    exportedAt: typeof parsed.exportedAt === 'string' ? parsed.exportedAt : '',
    name: typeof parsed.name === 'string' && parsed.name.trim() ? parsed.name : LOCAL_SAVE_NAME,
    state,
    assets: checkedAssets(parsed.assets),
  };
  if (Array.isArray(parsed.journal)) file.journal = parsed.journal.filter(isRecord).map(journalEntry);
  return file;
}
