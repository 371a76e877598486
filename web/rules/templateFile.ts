// The rules-template file: written whole, row keys included, so that sheets keep their values when
// it is brought back; read from anyone, so it is cleaned before it becomes a table's template.
import type { RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { fileSlug } from '../sync/saveFile';
import { download } from '../sync/saveTransfer';
import { cleanRulesSystem } from './templateCleaning';
import { overDefaultRulesSystem } from './template';

export const SYSTEM_FILE_FORMAT = 'tessarine-box-systeme';
/** Files written before the system took its present name. */
export const LEGACY_SYSTEM_FILE_FORMAT = 'orvande-systeme';
export const SYSTEM_FILE_VERSION = 1;
export const NOT_A_TEMPLATE_TEXT = 'ce fichier n’est pas un modèle de Tessarine Box';
export const TOO_LARGE_TEXT = 'fichier trop lourd (1 Mo au plus)';
/** A template is a few kilobytes; anything near a megabyte is not one. */
export const SYSTEM_FILE_MAX_BYTES = 1024 * 1024;
const DOWNLOAD_URL_LIFE_MS = 4000;

export interface RulesSystemFile {
  format: string;
  version: number;
  system: DeepReadonly<RulesSystem>;
}

export function systemFileName(system: DeepReadonly<RulesSystem>): string {
  return `${fileSlug(system.name ?? '')}.systeme.json`;
}

export function systemFileText(system: DeepReadonly<RulesSystem>): string {
  const file: RulesSystemFile = { format: SYSTEM_FILE_FORMAT, version: SYSTEM_FILE_VERSION, system };
  return JSON.stringify(file, null, 2);
}

export function exportSystemFile(system: DeepReadonly<RulesSystem>): void {
  download(systemFileText(system), systemFileName(system), DOWNLOAD_URL_LIFE_MS);
}

/** The template a file's text holds, over the default; throws an Error whose message says why not. */
export function parseSystemFile(text: string): RulesSystem {
  const file: unknown = JSON.parse(text);
  const record = file && typeof file === 'object' ? (file as Record<string, unknown>) : {};
  const system = record.system as Record<string, unknown> | undefined;
  const known = record.format === SYSTEM_FILE_FORMAT || record.format === LEGACY_SYSTEM_FILE_FORMAT;
  if (!known || !system || typeof system !== 'object' || !Array.isArray(system.stats)) throw new Error(NOT_A_TEMPLATE_TEXT);
  return overDefaultRulesSystem(cleanRulesSystem(system));
}

export async function readSystemFile(file: Blob): Promise<RulesSystem> {
  if (file.size > SYSTEM_FILE_MAX_BYTES) throw new Error(TOO_LARGE_TEXT);
  return parseSystemFile(await file.text());
}
