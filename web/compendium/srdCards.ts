// Lines and cards of the SRD spells and items, as the compendium list and the sheet additions use them.
import { escapeHtml } from '../core/helpers';
import type { SrdItem, SrdRecord, SrdSpell } from './srdTypes';

export const isSpell = (record: SrdRecord): record is SrdSpell => record.id.startsWith('sp-');

export function spellLevelLabel(spell: SrdSpell): string {
  return spell.lvl === 0 ? 'Tour de magie' : `Niveau ${spell.lvl}`;
}

/** The dice of a healing spell without the caster's " + MOD". */
export function diceWithoutMod(dice: string): string {
  return dice.replace(/\s*\+\s*MOD\b/g, '').trim();
}

export function spellMetaLines(s: SrdSpell): string[] {
  return [
    `Incantation : ${s.ct}`,
    `Portée : ${s.rg}${s.aoe ? ` (${s.aoe})` : ''}`,
    `Composantes : ${s.cmp}${s.mat ? ` (${s.mat})` : ''}`,
    `Durée : ${s.conc ? 'concentration, ' : ''}${s.dur}`,
  ];
}

export function itemMetaLines(it: SrdItem): string[] {
  const lines: string[] = [];
  if (it.sub) lines.push(it.sub);
  if (it.dmg) lines.push(`${it.dmg}${it.dmg2 ? ` (${it.dmg2} à deux mains)` : ''} ${it.dt ?? ''}`.trim());
  if (it.ac !== undefined) {
    const dex = it.acdex === undefined ? '' : it.acdex === 99 ? ' + Dex' : ` + Dex (max ${it.acdex})`;
    lines.push(`CA ${it.ac}${dex}`);
  }
  if (it.cost) lines.push(it.cost);
  if (it.kg) lines.push(`${it.kg} kg`);
  return lines;
}

function paragraphs(text: string): string {
  return text
    .split(/\n\s*\n/)
    .map((p) => `<p>${escapeHtml(p.trim())}</p>`)
    .join('');
}

function spellCardHtml(s: SrdSpell, open: boolean): string {
  const parts = [escapeHtml(spellLevelLabel(s)), escapeHtml(s.sch)];
  if (s.conc) parts.push('<i>Conc.</i>');
  if (s.rit) parts.push('<i>Rituel</i>');
  if (s.dmg) parts.push(escapeHtml(`${diceWithoutMod(s.dmg.dice)} ${s.dmg.type ?? ''}`.trim()));
  const meta = parts.join(' · ');
  const head = `<button type="button" class="chead" data-copen="${escapeHtml(s.id)}"><b>${escapeHtml(s.n)}</b><small>${meta}</small></button>`;
  if (!open) return `<div class="ccard">${head}</div>`;
  const lines = [...spellMetaLines(s), `Classes : ${s.cls.join(', ')}`].map((l) => `<li>${escapeHtml(l)}</li>`).join('');
  const higher = s.hl ? `<p><b>Aux niveaux supérieurs.</b> ${escapeHtml(s.hl)}</p>` : '';
  const id = escapeHtml(s.id);
  return (
    `<div class="ccard open">${head}<div class="cbody"><ul class="cmeta">${lines}</ul>${paragraphs(s.desc)}${higher}` +
    `<div class="cacts"><button type="button" data-cadd="${id}">Ajouter à la fiche</button>` +
    `<button type="button" class="ghost" data-cshow="${id}">Montrer dans la discussion</button></div></div></div>`
  );
}

function itemCardHtml(it: SrdItem, open: boolean, dnd: boolean): string {
  const meta = itemMetaLines(it);
  const vo = it.vo ? ' <span class="tag">VO</span>' : '';
  const summary = meta.length ? meta.slice(0, 3).join(' · ') : it.cat;
  const head = `<button type="button" class="chead" data-copen="${escapeHtml(it.id)}"><b>${escapeHtml(it.n)}${vo}</b><small>${escapeHtml(summary)}</small></button>`;
  if (!open) return `<div class="ccard">${head}</div>`;
  const lines = [...meta];
  if (it.props?.length) lines.push(`Propriétés : ${it.props.join(', ')}`);
  if (it.rg) lines.push(`Portée : ${it.rg}`);
  if (it.stealth) lines.push('Désavantage à la Discrétion');
  if (it.strmin) lines.push(`Force ${it.strmin} requise`);
  const id = escapeHtml(it.id);
  const equip = it.ac !== undefined && dnd ? `<button type="button" class="ghost" data-cequip="${id}">Équiper (CA)</button>` : '';
  return (
    `<div class="ccard open">${head}<div class="cbody"><ul class="cmeta">${lines.map((l) => `<li>${escapeHtml(l)}</li>`).join('')}</ul>` +
    `${it.desc ? paragraphs(it.desc) : ''}<div class="cacts"><button type="button" data-cadd="${id}">Ajouter à la fiche</button>${equip}` +
    `<button type="button" class="ghost" data-cshow="${id}">Montrer</button></div></div></div>`
  );
}

export function srdCardHtml(record: SrdRecord, open: boolean, dnd: boolean): string {
  return isSpell(record) ? spellCardHtml(record, open) : itemCardHtml(record, open, dnd);
}
