// Blocks both sheets share: the portrait header, the coins, the items and the token tracking section.
import type { SheetItem } from './types';
import { escapeHtml, isInRoster, safeImageUrl, cssUrl, type ReadonlyToken } from '../core/helpers';
import type { DeepReadonly } from '../model/readonly';
import { safeHexColor, shadeColor } from '../core/color';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { sheetUi } from './sheetState';

export interface CoinDef {
  key: string;
  label: string;
}

export const DND_COINS: readonly CoinDef[] = [
  { key: 'pp', label: 'Platine' },
  { key: 'po', label: 'Or' },
  { key: 'pe', label: 'Électrum' },
  { key: 'pa', label: 'Argent' },
  { key: 'pc', label: 'Cuivre' },
];

export const TOKEN_SIZES: readonly [number, string][] = [
  [0.5, 'Minuscule · ½ case'],
  [1, 'Moyenne · 1 case'],
  [2, 'Grande · 2×2'],
  [3, 'Énorme · 3×3'],
  [4, 'Gigantesque · 4×4'],
  [5, 'Colossale · 5×5'],
  [6, 'Titanesque · 6×6'],
];

const METRES_PER_CELL = 1.5;
/** What a colour field shows for a colour it cannot show: the non-player default. */
const PNJ_COLOR = '#7d2018';

export function tokenInitial(token: ReadonlyToken): string {
  return escapeHtml((String(token.name ?? '').trim().charAt(0) || '?').toUpperCase());
}

/** The portrait (its source before the cut when there is one), else the colour's gradient. */
export function heroBackground(token: ReadonlyToken): string {
  const img = safeImageUrl(token.imgSrc) ?? safeImageUrl(token.img);
  if (img) return `background-image:${cssUrl(img)}`;
  return `background:radial-gradient(circle at 40% 35%,${shadeColor(token.color, 50)},${shadeColor(token.color, -60)})`;
}

export function heroPortraitHtml(token: ReadonlyToken, buttons = ''): string {
  const hasImage = !!(safeImageUrl(token.imgSrc) ?? safeImageUrl(token.img));
  return `<div class="hero" style="${escapeHtml(heroBackground(token))}">${hasImage ? '' : `<span class="heroi">${tokenInitial(token)}</span>`}${buttons}</div>`;
}

export function sheetHeroHtml(token: ReadonlyToken): string {
  const recrop = token.imgSrc ? '<button type="button" id="recropBtn">Recadrer</button>' : '';
  return heroPortraitHtml(token, `<div class="herob"><label for="portraitFile" class="btnlike">Portrait</label>${recrop}</div>`);
}

export function coinsHtml(coins: readonly CoinDef[], sheet: { coins?: unknown } | undefined): string {
  if (!coins.length) return '';
  const values = (sheet?.coins && typeof sheet.coins === 'object' ? sheet.coins : {}) as Record<string, unknown>;
  const cells = coins.map(
    (c) =>
      `<label>${escapeHtml(c.label)} <input type="number" min="0" data-p="sheet.coins.${escapeHtml(c.key)}" value="${escapeHtml(Number(values[c.key]) || 0)}"></label>`,
  );
  return `<div class="coins" style="grid-template-columns:repeat(${Math.min(coins.length, 5)},1fr)">${cells.join('')}</div>`;
}

function itemsOf(sheet: { readonly items?: unknown } | undefined): readonly DeepReadonly<SheetItem>[] {
  return Array.isArray(sheet?.items) ? sheet.items : [];
}

export function itemsHtml(sheet: { items?: unknown; inv?: unknown } | undefined): string {
  const rows = itemsOf(sheet).map((item, i) => {
    const edited = sheetUi.editedItemIndex === i;
    const open = !edited && sheetUi.openItemIndex === i;
    const qty = Number(item.qty);
    const head =
      `<div class="ahead"><button type="button" class="aname" data-iopen="${i}"${item.desc ? ' title="Afficher la description"' : ''}>${escapeHtml(item.name || 'Objet')}` +
      `${qty > 1 ? ` <span class="chip">× ${qty}</span>` : ''}${item.desc ? ' <span aria-hidden="true">▾</span>' : ''}</button>` +
      `<button type="button" class="pen" data-iedit="${i}" title="Modifier l’objet" aria-label="Modifier l’objet">✎</button></div>`;
    const p = `sheet.items.${i}`;
    const body = edited
      ? `<div class="ed"><label>Nom <input data-p="${p}.name" value="${escapeHtml(item.name)}" placeholder="Corde de chanvre (15 m)"></label>` +
        `<label>Quantité <input type="number" min="0" data-p="${p}.qty" value="${escapeHtml(item.qty ?? 1)}"></label>` +
        `<label class="wide">Description <textarea data-p="${p}.desc" rows="3" placeholder="Effets, poids, valeur, histoire de l’objet…">${escapeHtml(item.desc)}</textarea></label>` +
        `<button type="button" class="danger" data-idel="${i}">Supprimer l’objet</button></div>`
      : open
        ? `<div class="adesc">${escapeHtml(item.desc)}</div>`
        : '';
    return `<div class="arow${open ? ' open' : ''}">${head}${body}</div>`;
  });
  const list = rows.length ? rows.join('') : '<p class="hint">Aucun objet pour l’instant.</p>';
  const inv = typeof sheet?.inv === 'string' && sheet.inv ? sheet.inv : '';
  const notes = inv ? `<label class="wide">Notes d’équipement <textarea data-p="sheet.inv" rows="3">${escapeHtml(inv)}</textarea></label>` : '';
  return `<div class="items">${list}</div><button type="button" id="addItem">+ Ajouter un objet</button>${notes}`;
}

/** "Personnalisée · 2,25 m" for a size the list does not hold. */
export function customSizeLabel(size: number): string {
  const metres = Math.round(size * METRES_PER_CELL * 100) / 100;
  return `Personnalisée · ${String(metres).replace('.', ',')} m`;
}

function sizeSelectHtml(token: ReadonlyToken): string {
  const size = Number(token.size);
  const options = TOKEN_SIZES.map(([v, l]) => `<option value="${v}"${v === size ? ' selected' : ''}>${l}</option>`);
  if (!TOKEN_SIZES.some(([v]) => v === size)) options.push(`<option value="${escapeHtml(size)}" selected>${escapeHtml(customSizeLabel(size))}</option>`);
  return `<label>Taille <select data-p="size" data-num>${options.join('')}</select></label>`;
}

function ownerHtml(token: ReadonlyToken): string {
  if (session.role === 'local') return '';
  const players = routines.chatMembers().filter((m) => m.role === 'player');
  const owner = token.owner ?? '';
  const options = [`<option value=""${owner ? '' : ' selected'}>Personne (MJ)</option>`].concat(
    players.map((m) => `<option value="${escapeHtml(m.id)}"${m.id === owner ? ' selected' : ''}>${escapeHtml(m.name)}</option>`),
  );
  let html = `<label class="gmonly">Joueur <select data-p="owner" data-rerender>${options.join('')}</select></label>`;
  const others = players.filter((m) => m.id !== owner);
  if (owner && others.length) {
    const co = Array.isArray(token.co) ? token.co : [];
    html +=
      `<div class="gmonly coown"><span>Partagé aussi avec</span>` +
      others
        .map((m) => `<label><input type="checkbox" data-coown="${escapeHtml(m.id)}"${co.includes(m.id) ? ' checked' : ''}> ${escapeHtml(m.name)}</label>`)
        .join('') +
      `</div>`;
  }
  return html;
}

export interface TrackingOptions {
  notes?: boolean;
  damagePlaceholder?: string;
}

export function trackingSectionHtml(token: ReadonlyToken, options: TrackingOptions = {}): string {
  const gm = session.role !== 'player';
  const parts = [routines.framePickerHtml(token), routines.tokenEffectsHtml(token)];
  parts.push(
    `<div class="grid2"><label>Vision (m) <input type="number" min="0" step="1.5" data-p="vision" value="${escapeHtml(Number(token.vision) || 0)}"></label>` +
      sizeSelectHtml(token) +
      `<label>Couleur <input type="color" data-p="color" value="${safeHexColor(token.color, PNJ_COLOR)}"></label></div>`,
  );
  parts.push(ownerHtml(token));
  if (gm) {
    parts.push(
      `<div class="gmonly row"><label><input type="checkbox" data-p="hidden"${token.hidden ? ' checked' : ''}> Caché aux joueurs</label>` +
        `<span class="seg2">Type <button type="button" data-pjset="1" aria-pressed="${!!token.pj}" title="joueur, suit le groupe">PJ</button>` +
        `<button type="button" data-pjset="0" aria-pressed="${!token.pj}" title="créature, allié, figurant">PNJ</button></span></div>`,
    );
  }
  parts.push(
    `<div class="row dmg"><input type="number" id="dmgVal" placeholder="${escapeHtml(options.damagePlaceholder ?? 'PV')}" aria-label="Valeur de dégâts ou de soin">` +
      `<button type="button" id="hurtBtn" class="danger">Blesser</button><button type="button" id="healBtn">Soigner</button></div>`,
  );
  if (options.notes !== false) {
    const notes = (token.sheet as { notes?: unknown } | undefined)?.notes;
    parts.push(`<label class="wide">Notes <textarea data-p="sheet.notes" rows="3" placeholder="Notes, secrets…">${escapeHtml(notes)}</textarea></label>`);
  }
  if (gm) {
    parts.push(
      `<div class="gmonly row wrap"><button type="button" id="saveBeast">Ajouter au bestiaire</button>` +
        `<button type="button" id="saveLib" title="Réutilisable dans tes autres campagnes">Ma bibliothèque</button>` +
        (isInRoster(token) ? '' : '<button type="button" id="toRoster">Ranger en réserve</button>') +
        `<button type="button" id="delTok" class="danger">Supprimer</button></div>`,
    );
  }
  return parts.join('');
}
