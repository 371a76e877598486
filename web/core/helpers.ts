// Markup escaping, element lookup, and lookups over the table state shared by every panel.
import type { Token } from '../model/token';
import { shadeColor } from './color';
import { backendUrl } from './config';
import { session } from './session';
import { state, ui, type ReadonlyTable, type TableState } from './state';
import type { DeepReadonly } from '../model/readonly';

/** A token of the open table, as readers see it. */
export type ReadonlyToken = DeepReadonly<Token>;

export function queryElement<T extends Element = HTMLElement>(selector: string): T | null {
  return document.querySelector<T>(selector);
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** Markup built with this puts attribute values in double quotes: the apostrophe stays as it is. */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"]/g, (c) => HTML_ESCAPES[c]);
}

export function getRoster(): readonly ReadonlyToken[] {
  return state.roster ?? [];
}

/** Exact id match, no conversion between numbers and strings; the board first, then the reserve. */
export function tokenById(id: unknown): ReadonlyToken | undefined {
  return state.tokens.find((t) => t.id === id) ?? getRoster().find((t) => t.id === id);
}

/** `tokenById` in a table being changed: the token comes writable. */
export function tokenToChange(table: TableState, id: unknown): Token | undefined {
  return table.tokens.find((t) => t.id === id) ?? (table.roster ?? []).find((t) => t.id === id);
}

export function isInRoster(token: ReadonlyToken): boolean {
  return getRoster().includes(token);
}

/** A token without an owner belongs to nobody, whatever its co-owner list says. */
export function ownsToken(token: ReadonlyToken | null | undefined, userId: string | undefined = session.currentUser?.id): boolean {
  if (!token || !userId || !token.owner) return false;
  return token.owner === userId || (Array.isArray(token.co) && token.co.includes(userId));
}

export function getOwnTokens(): ReadonlyToken[] {
  return [...state.tokens.filter((t) => ownsToken(t)), ...getRoster().filter((t) => ownsToken(t))];
}

export function getSheetToken(): ReadonlyToken | undefined {
  return ui.sheetTokenId === null ? undefined : tokenById(ui.sheetTokenId);
}

export function getSelectedToken(): ReadonlyToken | undefined {
  return ui.selectedTokenId === null ? undefined : tokenById(ui.selectedTokenId);
}

function backendOrigin(): string | null {
  try {
    const url = new URL(backendUrl());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : null;
  } catch {
    return null;
  }
}

/**
 * Only addresses that cannot reach outside the image (data images, blobs, https, this origin and
 * the backend's, which serves the campaign's files) go into a style attribute, and they are
 * escaped for CSS so no quote or bracket breaks out.
 */
export function safeImageUrl(url: unknown): string | null {
  if (typeof url !== 'string' || !url) return null;
  if (/^data:image\//i.test(url) || /^blob:/i.test(url)) return url;
  try {
    const parsed = new URL(url, window.location.href);
    if (parsed.protocol === 'https:' || parsed.origin === window.location.origin || parsed.origin === backendOrigin()) return parsed.href;
  } catch {
    return null;
  }
  return null;
}

/** Quotes, brackets, separators and markup characters become CSS escapes, inert in any context. */
export function cssUrl(url: string): string {
  return `url("${url.replace(/["'\\\n\r\f()<>&;{}]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ')}")`;
}

export function avatarStyle(token: Pick<ReadonlyToken, 'img' | 'color'>): string {
  const img = safeImageUrl(token.img);
  if (img) return `background-image:${cssUrl(img)}`;
  return `background:radial-gradient(circle at 35% 30%,${shadeColor(token.color, 40)},${shadeColor(token.color, -45)})`;
}

export function hpColor(ratio: number): string {
  if (ratio > 0.5) return 'var(--green)';
  if (ratio > 0.25) return 'var(--gold)';
  return 'var(--blood)';
}

export function formatClock(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export function rollDie(faces: number): number {
  return 1 + Math.floor(Math.random() * faces);
}
