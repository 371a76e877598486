// The markup of each kind of chat line. Lines come from other participants too, so every field is
// escaped and only checked colours and image addresses reach a style attribute.
import { avatarStyle, escapeHtml, formatClock, tokenById } from '../core/helpers';
import { safeHexColor } from '../core/color';
import { routines } from '../core/routines';
import type { ChatMessage, RolledDie, RollPart, Speaker } from './types';

export const DEFAULT_SPEAKER_COLOR = '#6a9be0';
const MAX_CHIPS = 12;
const SYSTEM_TAG = /<\/?(?:b|strong)>|<br\s*\/?>/iy;
const ENTITY = /&(?:#\d{1,7}|#x[0-9a-f]{1,6}|[a-z][a-z0-9]{1,31});/iy;

/** System markup reduced to text, entities and bare b, strong and br; anything else shows as text. */
export function systemHtml(html: unknown): string {
  const text = typeof html === 'string' ? html : '';
  let out = '';
  let i = 0;
  while (i < text.length) {
    let match: RegExpExecArray | null = null;
    for (const pattern of [SYSTEM_TAG, ENTITY]) {
      pattern.lastIndex = i;
      match = pattern.exec(text);
      if (match) break;
    }
    if (match) {
      out += match[0].toLowerCase().startsWith('<br') ? '<br>' : match[0];
      i += match[0].length;
    } else {
      out += escapeHtml(text[i]);
      i += 1;
    }
  }
  return out;
}

function speakerInitial(name: string): string {
  // By code point, so a name that opens with an emoji keeps it whole.
  return ([...name.trim()][0] ?? '?').toUpperCase();
}

function avatarHtml(sp: Speaker | null | undefined): string {
  if (!sp) return '<span class="av mj">MJ</span>';
  const name = String(sp.name ?? '');
  const token = typeof sp.sid === 'number' ? tokenById(sp.sid) : undefined;
  const style = avatarStyle(token ?? { color: safeHexColor(sp.color, DEFAULT_SPEAKER_COLOR) });
  const hasPortrait = style.startsWith('background-image');
  return `<span class="av" style="${escapeHtml(style)}">${hasPortrait ? '' : escapeHtml(speakerInitial(name))}</span>`;
}

function speakerName(sp: Speaker | null | undefined): string {
  return sp ? String(sp.name ?? '') : 'Maître du jeu';
}

function headerHtml(m: ChatMessage): string {
  return `<header class="chd">${avatarHtml(m.sp)}<span class="nm">${escapeHtml(speakerName(m.sp))}</span><time>${escapeHtml(formatClock(Number(m.t) || 0))}</time></header>`;
}

export function isPrivate(m: ChatMessage): boolean {
  return Array.isArray(m.to) && m.to.length > 0;
}

function recipientNames(m: ChatMessage): string {
  return Array.isArray(m.toNames) ? m.toNames.map(String).join(', ') : '';
}

function privacyTagHtml(m: ChatMessage): string {
  if (isPrivate(m)) {
    const names = recipientNames(m);
    if (names) return `<span class="ptag">Privé · pour ${escapeHtml(names)}</span>`;
    return `<span class="ptag">${m.type === 'roll' ? 'Jet secret' : 'Note privée'}</span>`;
  }
  return m.revealed ? '<span class="ptag rev">Révélé à la table</span>' : '';
}

function classes(...names: (string | false)[]): string {
  return names.filter(Boolean).join(' ');
}

export function diceChipsHtml(dice: RolledDie[] | undefined): string {
  const list = Array.isArray(dice) ? dice : [];
  if (!list.length) return '<span class="more">fixe</span>';
  const chips = list.slice(0, MAX_CHIPS).map((d) => {
    const kept = d.kept !== false;
    const d20 = kept && Number(d.f) === 20;
    const cls = classes('d', !kept && 'drop', d20 && Number(d.v) === 20 && 'nat20', d20 && Number(d.v) === 1 && 'nat1');
    return `<span class="${cls}">${escapeHtml(d.v)}</span>`;
  });
  if (list.length > MAX_CHIPS) chips.push(`<span class="more">+${list.length - MAX_CHIPS}</span>`);
  return chips.join('');
}

function partHtml(p: RollPart): string {
  return `<div class="part"><div class="dice">${diceChipsHtml(p.dice)}</div><div class="tot">${escapeHtml(p.total)}</div><div class="lbl">${escapeHtml(p.label)}</div></div>`;
}

/** The attribute that names the line in the feed. */
function timeAttr(m: ChatMessage): string {
  return ` data-ct="${escapeHtml(m.t)}"${m._q ? ' data-queued="1"' : ''}`;
}

export function rollHtml(m: ChatMessage): string {
  const parts = Array.isArray(m.parts) ? m.parts : [];
  const first = parts[0];
  const crit = first?.nat === 20 || m.outcome === 'crit';
  const fumble = first?.nat === 1 || m.outcome === 'fumble';
  const cls = classes('card roll', crit && 'crit', fumble && 'fumble', m.outcome === 'ok' && 'ok', m.outcome === 'ko' && 'ko', isPrivate(m) && 'priv');
  let footer = parts.map((p) => String(p.detail ?? '')).join('  ·  ');
  if (m.note) footer += ` · ${m.note}`;
  if (!m.outcome && crit) footer += ' · réussite critique !';
  else if (!m.outcome && fumble) footer += ' · échec critique';
  return (
    `<article class="${cls}"${timeAttr(m)}>${headerHtml(m)}${privacyTagHtml(m)}<h3>${escapeHtml(m.title)}</h3>` +
    (m.desc ? `<p class="rdesc">${escapeHtml(m.desc)}</p>` : '') +
    `<div class="parts">${parts.map(partHtml).join('<span class="sepd"></span>')}</div>` +
    routines.targetResultsHtml(m) +
    `<footer>${escapeHtml(footer)}</footer></article>`
  );
}

export function systemLineHtml(m: ChatMessage): string {
  return `<div class="sys"${timeAttr(m)}>${systemHtml(m.html)}</div>`;
}

export function imageLineHtml(m: ChatMessage): string {
  return (
    `<article class="card hcard"${timeAttr(m)}>${headerHtml(m)}` +
    `<button type="button" class="hthumb" data-hkey="${escapeHtml(m.key)}" data-htitle="${escapeHtml(m.title)}" title="Afficher en grand"><img alt="${escapeHtml(m.title || 'Image')}"></button>` +
    (m.title ? `<span class="htitle">${escapeHtml(m.title)}</span>` : '') +
    '</article>'
  );
}

export function abilityLineHtml(m: ChatMessage): string {
  return (
    `<article class="${classes('card acard', isPrivate(m) && 'priv')}"${timeAttr(m)}>${headerHtml(m)}${privacyTagHtml(m)}<h3>${escapeHtml(m.title)}</h3>` +
    (m.sub ? `<span class="asub">${escapeHtml(m.sub)}</span>` : '') +
    (m.desc ? `<p class="rdesc">${escapeHtml(m.desc)}</p>` : '') +
    '</article>'
  );
}

export function emoteLineHtml(m: ChatMessage): string {
  const priv = isPrivate(m);
  const names = recipientNames(m);
  const tag = priv ? `<span class="ptag">${names ? `pour ${escapeHtml(names)}` : 'privé'}</span>` : '';
  const who = m.sp ? String(m.sp.name ?? '') : 'Le MJ';
  return `<div class="${classes('emote', priv && 'priv')}"${timeAttr(m)}>${avatarHtml(m.sp)}<p><b>${escapeHtml(who)}</b> ${escapeHtml(m.text)}</p>${tag}</div>`;
}

export function narrationLineHtml(m: ChatMessage): string {
  return `<div class="${classes('narr', isPrivate(m) && 'priv')}"${timeAttr(m)}><p>${escapeHtml(m.text)}</p></div>`;
}

export function textLineHtml(m: ChatMessage): string {
  return `<article class="${classes('card', isPrivate(m) && 'priv')}"${timeAttr(m)}>${headerHtml(m)}${privacyTagHtml(m)}<div class="txt">${escapeHtml(m.text)}</div></article>`;
}
