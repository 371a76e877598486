// Online, the table's files go to the campaign's folder of the public bucket instead of this
// browser's database: every participant loads them by their public address.
import { backendUrl } from '../core/config';
import { escapeHtml, type ReadonlyToken } from '../core/helpers';
import { routines } from '../core/routines';
import { NET, session } from '../core/session';
import { changeTable } from '../core/table-changes';
import { makeId } from '../maps/assetKeys';
import { imageStore, localImageStore, type ImageStore } from '../maps/imageStore';
import { backendClient } from './backend';
import { tokenAnywhereToChange } from './tokenLists';

const ASSET_BUCKET = 'assets';
/** Files never change under their key: browsers may keep them for a year. */
const ASSET_CACHE_SECONDS = '31536000';
const DEFAULT_TYPE = 'application/octet-stream';
const UPLOAD_FAILED_TEXT = 'Envoi du fichier impossible : ';
const PORTRAIT_FIELDS = ['img', 'imgSrc'] as const;

export function publicAssetUrl(key: string): string {
  return `${backendUrl()}/storage/v1/object/public/${ASSET_BUCKET}/${session.currentCampaign?.id ?? ''}/${key}`;
}

/**
 * A data URL as a binary object, Base64 or percent-encoded; null when it is not a data URL or
 * its data do not decode, so that a damaged file is never uploaded as if it were whole.
 */
export function dataUrlToBlob(dataUrl: string): Blob | null {
  const comma = dataUrl.indexOf(',');
  if (!/^data:/i.test(dataUrl) || comma < 0) return null;
  const header = dataUrl.slice(5, comma);
  const data = dataUrl.slice(comma + 1);
  const type = header.split(';')[0].trim() || DEFAULT_TYPE;
  try {
    if (/;base64$/i.test(header)) {
      const binary = atob(data);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return new Blob([bytes], { type });
    }
    return new Blob([decodeURIComponent(data)], { type });
  } catch {
    return null;
  }
}

function uploadFailed(message: string): false {
  console.warn(UPLOAD_FAILED_TEXT + message);
  routines.showSystemLine(UPLOAD_FAILED_TEXT + escapeHtml(message));
  return false;
}

async function put(key: string, value: unknown): Promise<boolean> {
  if (!NET.on) return localImageStore.put(key, value);
  const campaignId = session.currentCampaign?.id;
  if (!backendClient || !campaignId) return uploadFailed('pas de connexion au serveur');
  const body = typeof value === 'string' ? dataUrlToBlob(value) : value instanceof Blob ? value : null;
  if (!body) return uploadFailed('fichier illisible');
  try {
    const { error } = await backendClient.storage
      .from(ASSET_BUCKET)
      .upload(`${campaignId}/${key}`, body, { contentType: body.type || DEFAULT_TYPE, upsert: true, cacheControl: ASSET_CACHE_SECONDS });
    return error ? uploadFailed(error.message) : true;
  } catch (error) {
    return uploadFailed(error instanceof Error ? error.message : String(error));
  }
}

async function get(key: string): Promise<unknown> {
  return NET.on ? publicAssetUrl(key) : localImageStore.get(key);
}

/** Nothing is ever removed from the bucket: an undo step or a version may still point at it. */
async function del(key: string): Promise<void> {
  if (!NET.on) await localImageStore.del(key);
}

const onlineImageStore: ImageStore = { put, get, del };

export function installOnlineImageStore(): void {
  Object.assign(imageStore, onlineImageStore);
}

/** An image made here (a frame, a cropped portrait) stored for everyone: its public address, or null. */
export async function publishImage(key: string, dataUrl: string): Promise<string | null> {
  return (await imageStore.put(key, dataUrl)) ? publicAssetUrl(key) : null;
}

/** A portrait imported inline goes to the bucket; the token then holds its address instead. */
export async function uploadInlinePortraits(token: ReadonlyToken): Promise<void> {
  if (!NET.on) return;
  const uploaded: { field: (typeof PORTRAIT_FIELDS)[number]; value: string; address: string }[] = [];
  for (const field of PORTRAIT_FIELDS) {
    const value = token[field];
    if (typeof value !== 'string' || !value.startsWith('data:')) continue;
    const key = makeId('pt');
    if (await imageStore.put(key, value)) uploaded.push({ field, value, address: publicAssetUrl(key) });
  }
  if (uploaded.length === 0) return;
  changeTable({ tokens: [token.id] }, (table) => {
    const live = tokenAnywhereToChange(table, token.id);
    // The user may have picked another portrait while this one was uploading.
    for (const { field, value, address } of uploaded) if (live?.[field] === value) live[field] = address;
  });
}
