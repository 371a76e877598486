// The card of a group roll. Its rows come from the chat, written by any participant's page, so
// every field is checked or escaped before it reaches the markup.
import { escapeHtml, formatClock } from '../core/helpers';
import { parseColor } from '../core/color';
import { isPrivate } from './chatCards';
import type { ChatMessage } from './types';

const NO_COLOR = '#555';

function rowColor(color: unknown): string {
  if (typeof color !== 'string' || !color.trim()) return NO_COLOR;
  return `rgb(${parseColor(color).join(',')})`;
}

function rowInitial(name: string): string {
  return ([...name.trim()][0] ?? '?').toUpperCase();
}

function rowHtml(raw: unknown): string {
  // Rows come from other participants' chat lines: anything may be missing or of the wrong kind.
  if (!raw || typeof raw !== 'object') return '';
  const row = raw as Record<string, unknown>;
  const name = typeof row.name === 'string' ? row.name : '';
  const total = Number(row.total);
  const cls = [row.nat === 20 && 'crit', row.nat === 1 && 'fumble', row.ok === true && 'ok', row.ok === false && 'ko'].filter(Boolean).join(' ');
  return (
    `<li${cls ? ` class="${cls}"` : ''}>` +
    `<span class="av" style="background:${rowColor(row.color)}">${escapeHtml(rowInitial(name))}</span>` +
    `<span class="gn">${escapeHtml(name)}</span>` +
    `<b>${Number.isFinite(total) ? total : '?'}</b>` +
    `<small>${escapeHtml(typeof row.detail === 'string' ? row.detail : '')}</small></li>`
  );
}

export function groupRollCardHtml(m: ChatMessage): string {
  const priv = isPrivate(m);
  const rows = Array.isArray(m.rows) ? m.rows : [];
  return (
    `<article class="card groll${priv ? ' priv' : ''}" data-ct="${escapeHtml(m.t)}">` +
    `<header class="chd"><span class="av mj">MJ</span><span class="nm">Jet de groupe</span><time>${escapeHtml(formatClock(Number(m.t) || 0))}</time></header>` +
    (priv ? '<span class="ptag">Jet secret</span>' : '') +
    `<h3>${escapeHtml(m.title)}</h3>` +
    `<ol class="grows">${rows.map(rowHtml).join('')}</ol></article>`
  );
}
