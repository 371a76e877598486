// The Groupe tab of the side column: the creation row, the table's characters, and the reserve
// sorted into folders.
import { state } from '../core/state';
import { session } from '../core/session';
import { avatarStyle, escapeHtml, getRoster, hpColor, ownsToken, queryElement, safeImageUrl, type ReadonlyToken } from '../core/helpers';
import type { RosterFolder } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { patchShownMarkup, shownMarkup } from '../core/markup-guard';
import { isSelected } from '../board/selection';
import { isDown, layerOf } from '../common/boardGeometry';
import { shownBoardTokens, sideTabsHtml } from './sideTabs';
import { sheetSubtitle } from './sheets';
import { folderOf, getFolders, isFolderOpen, matchesRosterSearch, rosterView } from './folders';
import { shownHitPoints } from '../common/sheetMath';

export const NPC_COLOR = '#7d2018';
export const PC_COLOR = '#2f5aa8';
export const NEW_NAME_MAX = 24;
/** Above this many reserve tokens the search field shows. */
export const SEARCH_FROM = 6;

const isPlayer = () => session.role === 'player';

function cardLine(token: ReadonlyToken): string {
  const bits = [token.pj ? 'PJ' : 'PNJ'];
  const subtitle = sheetSubtitle(token);
  if (subtitle) bits.push(subtitle);
  if (token.hidden) bits.push('caché');
  const layer = layerOf(token);
  if (layer === 'gm') bits.push('calque MJ');
  else if (layer === 'decor') bits.push('décor');
  return bits.map(escapeHtml).join(' · ');
}

function mayDrag(token: ReadonlyToken): boolean {
  return !isPlayer() || (ownsToken(token) && !session.spectator);
}

export function tokenCardHtml(token: ReadonlyToken, inReserve: boolean): string {
  const hp = shownHitPoints(token.hp);
  const max = Number(token.max) || 0;
  const thp = Number(token.thp) || 0;
  const classes = ['tcard', token.hidden && 'hid', isDown(token) && 'dead', inReserve && 'res', isSelected(token) && 'sel'].filter(Boolean).join(' ');
  const ratio = max > 0 ? Math.min(1, hp / max) : 0;
  const drag = inReserve && mayDrag(token);
  const name = escapeHtml(token.name);
  // Ids come from stored and received tables: escaped like any other text.
  const id = escapeHtml(token.id);
  const initial = safeImageUrl(token.img) ? '' : escapeHtml((token.name || '?').charAt(0).toUpperCase());
  const place =
    drag && isPlayer()
      ? `<button type="button" class="tplace" data-place="${id}" title="Poser ${name} sur la carte, au centre de ta vue (ou glisse-le à l’endroit voulu)">Poser sur la carte</button>`
      : '';
  return (
    `<div class="${classes}" tabindex="0" role="button" title="Double-clic pour ouvrir la fiche" data-pick="${id}"` +
    ` aria-label="${name} : double-clic ou Entrée pour ouvrir la fiche"${drag ? ` draggable="true" data-drag="${id}"` : ''}>` +
    (drag ? '<span class="grip" aria-hidden="true">⠿</span>' : '') +
    `<span class="av" style="${escapeHtml(avatarStyle(token))}">${initial}</span>` +
    `<span class="tinfo"><span class="tname">${name}</span><span class="tsub">${cardLine(token)}</span>` +
    `<span class="thp">${hp} / ${max}${thp > 0 ? ` <em>+${thp}</em>` : ''}</span>` +
    `<span class="hpbar"><i style="width:${Math.round(ratio * 100)}%;background:${hpColor(ratio)}"></i></span></span>` +
    place +
    '</div>'
  );
}

/**
 * The Groupe tab's markup with its token cards apart: the markup is `frames[0] + cards[0] +
 * frames[1] + …`, so a render that changes only some cards replaces only those.
 */
interface GroupTabParts {
  frames: string[];
  cards: string[];
}

class GroupTabMarkup implements GroupTabParts {
  frames = [''];
  cards: string[] = [];

  text(html: string): void {
    this.frames[this.frames.length - 1] += html;
  }

  card(token: ReadonlyToken, inReserve: boolean): void {
    this.cards.push(tokenCardHtml(token, inReserve));
    this.frames.push('');
  }
}

function addFolder(out: GroupTabMarkup, folder: DeepReadonly<RosterFolder>, members: readonly ReadonlyToken[]): void {
  const searching = !!rosterView.search;
  const matching = members.filter(matchesRosterSearch);
  if (searching && !matching.length) return;
  const open = searching || isFolderOpen(folder.id);
  const id = escapeHtml(folder.id);
  const title =
    rosterView.renamingFolderId === folder.id
      ? `<input class="frename" data-frename="${id}" maxlength="40" aria-label="Nom du dossier" value="${escapeHtml(folder.name)}">`
      : `<span class="fname">${escapeHtml(folder.name)}</span>`;
  out.text(
    `<details class="rfold" data-fzone="${id}"${open ? ' open' : ''}><summary data-ftoggle="${id}">` +
      `<svg class="ficon i" viewBox="0 0 24 24" aria-hidden="true"><path d="M3 6h6l2 2h10v11H3z"/></svg>${title}<span class="cnt">${members.length}</span>` +
      `<button type="button" class="fbtn" data-fedit="${id}" title="Renommer">✎</button>` +
      `<button type="button" class="fbtn" data-fdel="${id}" title="Supprimer le dossier (les personnages restent dans la réserve)">×</button>` +
      '</summary><div class="fbody">',
  );
  if (matching.length) for (const t of matching) out.card(t, true);
  else out.text('<p class="fempty">Glisse des personnages ici.</p>');
  out.text('</div></details>');
}

function addFolders(out: GroupTabMarkup, reserve: readonly ReadonlyToken[]): void {
  const search =
    reserve.length > SEARCH_FROM
      ? `<input type="search" id="resSearch" placeholder="Chercher dans la réserve…" aria-label="Chercher dans la réserve" value="${escapeHtml(rosterView.search)}">`
      : '';
  out.text(`<div class="rtools">${search}<button type="button" id="newFolder" title="Créer un dossier pour ranger tes personnages">+ Dossier</button></div>`);
  const byFolder = new Map<string, ReadonlyToken[]>();
  for (const t of reserve) if (t.folder) byFolder.set(t.folder, [...(byFolder.get(t.folder) ?? []), t]);
  for (const f of getFolders()) addFolder(out, f, byFolder.get(f.id) ?? []);
}

/**
 * The swatch shows the colour the new token gets: choosing the other kind swaps one kind's
 * default colour for the other's, and leaves a colour the user picked alone.
 */
export function followKindColour(): void {
  const colour = queryElement<HTMLInputElement>('#newColor');
  if (!colour) return;
  const pj = queryElement<HTMLSelectElement>('#newKind')?.value === 'pj';
  if (colour.value.toLowerCase() === (pj ? NPC_COLOR : PC_COLOR)) colour.value = pj ? PC_COLOR : NPC_COLOR;
}

/** The creation row keeps what was typed across re-renders. */
function creationRowHtml(): string {
  const name = queryElement<HTMLInputElement>('#newName')?.value ?? '';
  const kind = queryElement<HTMLSelectElement>('#newKind')?.value ?? 'pnj';
  const color = queryElement<HTMLInputElement>('#newColor')?.value ?? NPC_COLOR;
  return (
    '<div class="newrow gmonly">' +
    `<input id="newName" maxlength="${NEW_NAME_MAX}" placeholder="Nom du personnage…" aria-label="Nom du personnage" autocomplete="off" value="${escapeHtml(name)}">` +
    `<select id="newKind" aria-label="Type de personnage"><option value="pnj"${kind === 'pj' ? '' : ' selected'}>PNJ</option><option value="pj"${kind === 'pj' ? ' selected' : ''}>Joueur</option></select>` +
    `<input type="color" id="newColor" aria-label="Couleur" value="${escapeHtml(color)}">` +
    '<button type="button" id="addRes" class="btn gold">Créer</button></div>'
  );
}

function groupTabParts(): GroupTabParts {
  const player = isPlayer();
  const onTable = shownBoardTokens();
  const roster = getRoster();
  const reserve = player ? roster.filter((t) => ownsToken(t)) : roster;
  const out = new GroupTabMarkup();
  out.text(sideTabsHtml() + '<div class="scroll gtab">');
  if (!player) out.text(creationRowHtml());
  out.text(`<h3 class="ghead">Sur la table <span class="cnt">${onTable.length}</span></h3>`);
  if (onTable.length) for (const t of onTable) out.card(t, false);
  else out.text('<p class="gempty">Aucun jeton dans cette scène.</p>');
  out.text(`<h3 class="ghead">${player ? 'Tes personnages en réserve' : 'Réserve'} <span class="cnt">${reserve.length}</span></h3>`);
  if (!player && reserve.length) {
    out.text(`<label class="gcheck"><input type="checkbox" id="rosterCopy"${state.rosterCopy ? ' checked' : ''}> Garder en réserve : poser des copies</label>`);
  }
  let loose = reserve;
  if (!player) {
    addFolders(out, reserve);
    loose = reserve.filter((t) => !folderOf(t));
    if (getFolders().length && loose.length) out.text('<div class="rsep">Sans dossier</div>');
  }
  const emptyText = player
    ? 'Aucun de tes personnages n’attend hors de la table.'
    : 'Crée ici tes personnages joueurs et PNJ à l’avance. Les joueurs ne voient pas ta réserve. Glisse un personnage sur la carte pour le poser.';
  out.text('<div class="rloose" data-fzone="">');
  if (reserve.length) for (const t of loose.filter(matchesRosterSearch)) out.card(t, true);
  else out.text(`<p class="gempty">${emptyText}</p>`);
  out.text('</div>');
  if (!player && reserve.length) {
    out.text('<p class="ghint">Glisse un personnage de la réserve sur la carte pour le poser à cet endroit. Les joueurs ne voient pas ta réserve.</p>');
  }
  out.text('</div>');
  return out;
}

function joinGroupTab({ frames, cards }: GroupTabParts): string {
  let html = frames[0];
  cards.forEach((card, i) => (html += card + frames[i + 1]));
  return html;
}

export function groupTabHtml(): string {
  return joinGroupTab(groupTabParts());
}

/** The parts of the Groupe tab written last, while the side column still shows them. */
let shownParts: GroupTabParts | null = null;
let shownHtml = '';

const sameFrames = (a: string[], b: string[]) => a.length === b.length && a.every((frame, i) => frame === b[i]);

/**
 * Only the cards whose markup changed are parsed again, so the others keep their elements,
 * focus and layout; any other change, or a side column changed by anything else, rebuilds all.
 */
export function renderGroupTab(): void {
  const side = queryElement('#side');
  if (!side) return;
  const parts = groupTabParts();
  const html = joinGroupTab(parts);
  const previous = shownParts;
  const previousHtml = shownHtml;
  shownParts = parts;
  shownHtml = html;
  if (previous && sameFrames(parts.frames, previous.frames) && shownMarkup(side) === previousHtml) {
    const cards = side.querySelectorAll('.tcard');
    if (cards.length === parts.cards.length) {
      patchShownMarkup(side, html, () =>
        parts.cards.forEach((card, i) => {
          if (card !== previous.cards[i]) cards[i].outerHTML = card;
        }),
      );
      return;
    }
  }
  side.innerHTML = html;
}

/** Whether a drop zone of the reserve takes this drag: a card, dragged by the game master's side. */
export function reserveTakesDrag(event: DragEvent): boolean {
  return !isPlayer() && !!event.dataTransfer?.types.includes('text/tb-token');
}
