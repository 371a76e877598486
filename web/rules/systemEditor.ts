// The template editor: its markup, its fields written into the template as the user types, and its
// row buttons. The settings dialog edits the table's template with it, the wizard its own.
import type { RulesRow, RulesSystem } from '../model/campaign';
import type { DeepReadonly } from '../model/readonly';
import { escapeHtml } from '../core/helpers';
import { safeHexColor } from '../core/color';
import { showToast } from '../core/toast';
import { makeId } from '../maps/assetKeys';
import { isSafePath, setByPath } from '../characters/setByPath';
import { ABBR_MAX, DIE_MAX, INIT_MAX, NAME_MAX, cleanAbbreviation, withoutWhiteSpace } from './templateCleaning';
import { exportSystemFile } from './templateFile';

export type EditorResult = { act: 'rerender'; focus?: string } | null;

const DEFAULT_GAUGE_COLOR = '#c4524a';
const MAIN_GAUGE_REFUSED = 'La jauge principale ne peut pas être retirée';

type RowList = 'stats' | 'vals' | 'skills' | 'res' | 'fields' | 'coins';

/** The row each "+" button appends, with a key made once for good. */
const NEW_ROWS: Record<RowList, () => Omit<RulesRow, 'key'>> = {
  stats: () => ({ label: 'Nouvelle', abbr: '', def: 0 }),
  vals: () => ({ label: 'Nouvelle valeur', abbr: '', def: 0 }),
  skills: () => ({ label: 'Nouvelle compétence', stat: '' }),
  res: () => ({ label: 'Nouvelle jauge', color: '#6a9be0', max: 5 }),
  fields: () => ({ label: 'Nouveau champ' }),
  coins: () => ({ label: 'Nouvelle monnaie' }),
};

const isRowList = (name: string): name is RowList => Object.hasOwn(NEW_ROWS, name);

const attr = (value: unknown) => escapeHtml(value ?? '');

function textInput(path: string, value: unknown, extra = ''): string {
  return `<input data-sp="${path}" value="${attr(value)}"${extra}>`;
}

function removeButton(list: RowList, i: number): string {
  return `<button type="button" class="sdel" data-sdel="${list}:${i}" title="Retirer" aria-label="Retirer">×</button>`;
}

function addButton(list: RowList, label: string): string {
  return `<button type="button" class="sadd" data-sadd="${list}">${label}</button>`;
}

function block(title: string, body: string, legend = ''): string {
  return `<div class="sblock"><h4>${title}</h4>${body}${legend ? `<p class="legend">${legend}</p>` : ''}</div>`;
}

/** Characteristics and fixed values: label, abbreviation, starting value. */
function numberedRows(system: DeepReadonly<RulesSystem>, list: 'stats' | 'vals'): string {
  return (system[list] ?? [])
    .map((row, i) => {
      const p = `${list}.${i}`;
      return (
        `<div class="srow">${textInput(`${p}.label`, row.label, ' placeholder="Nom"')}` +
        textInput(`${p}.abbr`, row.abbr, ` class="abbr" maxlength="${ABBR_MAX}" placeholder="ABR" aria-label="Abréviation"`) +
        `<input type="number" class="num" data-sp="${p}.def" value="${attr(Number(row.def) || 0)}" title="Valeur de départ">` +
        `${removeButton(list, i)}</div>`
      );
    })
    .join('');
}

function skillRows(system: DeepReadonly<RulesSystem>): string {
  return (system.skills ?? [])
    .map((row, i) => {
      const p = `skills.${i}`;
      const options = [`<option value=""${row.stat ? '' : ' selected'}>Aucune</option>`].concat(
        (system.stats ?? []).map((s) => `<option value="${attr(s.key)}"${s.key === row.stat ? ' selected' : ''}>${escapeHtml(s.label)}</option>`),
      );
      return (
        `<div class="srow">${textInput(`${p}.label`, row.label, ' placeholder="Nom"')}` +
        `<select data-sp="${p}.stat" aria-label="Caractéristique liée">${options.join('')}</select>${removeButton('skills', i)}</div>`
      );
    })
    .join('');
}

function gaugeRows(system: DeepReadonly<RulesSystem>): string {
  return (system.res ?? [])
    .map((row, i) => {
      const p = `res.${i}`;
      const color = safeHexColor(row.color, DEFAULT_GAUGE_COLOR);
      return (
        `<div class="srow">${textInput(`${p}.label`, row.label, ' placeholder="Nom"')}` +
        `<input type="color" data-sp="${p}.color" value="${attr(color)}" aria-label="Couleur">` +
        `<input type="number" class="num" data-sp="${p}.max" value="${attr(Number(row.max) || 0)}" title="Maximum de départ">` +
        `${removeButton('res', i)}</div>`
      );
    })
    .join('');
}

function labelRows(system: DeepReadonly<RulesSystem>, list: 'fields' | 'coins', placeholder: string): string {
  return (system[list] ?? [])
    .map((row, i) => `<div class="srow">${textInput(`${list}.${i}.label`, row.label, ` placeholder="${placeholder}"`)}${removeButton(list, i)}</div>`)
    .join('');
}

function option(value: string, label: string, current: string): string {
  return `<option value="${value}"${value === current ? ' selected' : ''}>${label}</option>`;
}

export function systemEditorHtml(system: DeepReadonly<RulesSystem>, { share = true }: { share?: boolean } = {}): string {
  const under = system.mode === 'under';
  const texts = system.texts ?? { desc: '', feats: '', inv: '', notes: '' };
  const title = (label: string, path: string) =>
    `<label>${label} ${textInput(path, texts[path.slice('texts.'.length) as keyof typeof texts], ' placeholder="vide = cachée"')}</label>`;
  const head =
    `<label class="wide">Nom du système ${textInput('name', system.name, ` maxlength="${NAME_MAX}"`)}</label>` +
    `<div class="srowf"><label>Dé des tests ${textInput('die', system.die, ` maxlength="${DIE_MAX}" placeholder="1d20"`)}</label>` +
    `<label>Réussite <select data-sp="mode">${option('add', 'Dé + bonus', under ? '' : 'add')}${option('under', 'Sous la valeur', under ? 'under' : '')}</select></label>` +
    (under
      ? ''
      : `<label>Bonus d’une caractéristique <select data-sp="statBonus">${option('value', 'La valeur elle-même', system.statBonus === 'dnd' ? '' : 'value')}` +
        `${option('dnd', '(valeur − 10) ÷ 2', system.statBonus === 'dnd' ? 'dnd' : '')}</select></label>`) +
    `<label>Initiative ${textInput('init', system.init, ` maxlength="${INIT_MAX}" placeholder="1d20+AGI"`)}</label></div>`;
  const blocks = [
    block('Caractéristiques', numberedRows(system, 'stats') + addButton('stats', '+ Caractéristique')),
    block(
      'Valeurs fixes',
      numberedRows(system, 'vals') + addButton('vals', '+ Valeur'),
      'Des nombres affichés en haut de la fiche, sans jet de dé : classe d’armure, niveau, vitesse… Leur abréviation est utilisable dans les formules (1d20+FOR+MAI).',
    ),
    block('Compétences', skillRows(system) + addButton('skills', '+ Compétence')),
    block(
      'Jauges',
      gaugeRows(system) + addButton('res', '+ Jauge'),
      'La première jauge est la principale : elle s’affiche autour du jeton et sert pour Blesser et Soigner.',
    ),
    block('Identité', labelRows(system, 'fields', 'Nom du champ') + addButton('fields', '+ Champ'), 'Les deux premiers champs s’affichent sous le nom du personnage.'),
    block(
      'Monnaies',
      labelRows(system, 'coins', 'Nom de la monnaie') + addButton('coins', '+ Monnaie'),
      'Affichées en haut de l’équipement : pièces d’or, crédits, dollars…',
    ),
    block(
      'Sections de la fiche',
      `<label class="chk"><input type="checkbox" data-sp="attacks"${system.attacks ? ' checked' : ''}> Actions avec formules de jet et d’effet</label>` +
        `<div class="srowf">${title('Description', 'texts.desc')}${title('Section 1', 'texts.feats')}${title('Section 2', 'texts.inv')}${title('Section 3', 'texts.notes')}</div>`,
    ),
  ];
  if (share) {
    blocks.push(
      block(
        'Partager le modèle',
        `<div class="row"><button type="button" data-sexport>Exporter le modèle</button><label for="sysImport" class="btnlike">Importer un modèle…</label></div>` +
          `<div class="row"><button type="button" data-sdnd>Repartir de la base D&amp;D 5e</button></div>`,
      ),
    );
  }
  return `<div class="sysed">${head}${blocks.join('')}</div>`;
}

/** What an edited field writes into the template: a path, a value, and whether the editor's own layout follows it. */
export interface EditorFieldEdit {
  path: string;
  value: unknown;
  rerender: boolean;
}

/**
 * The edit an event of the editor makes, or null. Text fields act on every keystroke; list boxes
 * and check boxes on their change, except the mode, whose input event already re-renders the editor.
 */
export function editorFieldEdit(event: Event): EditorFieldEdit | null {
  const input = event.target as HTMLInputElement | HTMLSelectElement | null;
  const path = input?.dataset?.sp;
  if (!input || !path || !isSafePath(path)) return null;
  const choice = input instanceof HTMLSelectElement || (input instanceof HTMLInputElement && input.type === 'checkbox');
  if (event.type === 'change' && (!choice || path === 'mode')) return null;
  if (event.type === 'input' && choice && path !== 'mode') return null;
  let value: unknown;
  if (input instanceof HTMLInputElement && input.type === 'checkbox') value = input.checked;
  else if (input instanceof HTMLInputElement && input.type === 'number') {
    const n = Number(input.value);
    value = input.value === '' || !Number.isFinite(n) ? 0 : n;
  } else {
    let text = input.value;
    if (path.endsWith('.abbr')) {
      text = cleanAbbreviation(text);
      if (input.value !== text) input.value = text;
    } else if (path === 'die' || path === 'init') {
      text = withoutWhiteSpace(text);
    }
    value = text;
  }
  return { path, value, rerender: path === 'mode' };
}

/** Writes the editor's fields into the template that getSystem gives, then calls onChange. */
export function bindSystemEditorInputs(container: Element, getSystem: () => RulesSystem | null | undefined, onChange: (rerender: boolean) => void): void {
  const handle = (event: Event) => {
    const system = getSystem();
    const edit = system ? editorFieldEdit(event) : null;
    if (!system || !edit) return;
    setByPath(system, edit.path, edit.value);
    onChange(edit.rerender);
  };
  container.addEventListener('input', handle);
  container.addEventListener('change', handle);
}

function listOf(system: RulesSystem, list: RowList): RulesRow[] {
  const rows = system[list];
  if (Array.isArray(rows)) return rows;
  const created: RulesRow[] = [];
  system[list] = created;
  return created;
}

function removeRow(system: RulesSystem, list: RowList, index: number): void {
  const rows = listOf(system, list);
  rows.splice(index, 1);
  if (list === 'stats') {
    const keys = new Set(rows.map((s) => s.key));
    for (const skill of system.skills ?? []) if (skill.stat && !keys.has(skill.stat)) skill.stat = '';
  }
}

/** A click's change of the template, checked against it before it is applied, and what the editor then does. */
export interface EditorEdit {
  apply(system: RulesSystem): void;
  result: NonNullable<EditorResult>;
}

/**
 * The change a click of an editor button asks of the template; null when it asks none. Removing
 * the main gauge is refused aloud; the export button writes the file at once.
 */
export function systemEditorEdit(system: DeepReadonly<RulesSystem>, button: Element): EditorEdit | null {
  const el = button as HTMLElement;
  const add = el.dataset.sadd;
  if (add !== undefined) {
    if (!isRowList(add)) return null;
    return { apply: (target) => void listOf(target, add).push({ key: makeId('k'), ...NEW_ROWS[add]() }), result: { act: 'rerender', focus: add } };
  }
  const del = el.dataset.sdel;
  if (del !== undefined) {
    const [list, at] = del.split(':');
    const index = Number(at);
    if (!isRowList(list) || !Number.isInteger(index) || index < 0) return null;
    if (list === 'res' && index === 0) {
      showToast(MAIN_GAUGE_REFUSED);
      return null;
    }
    if (index >= (system[list]?.length ?? 0)) return null;
    return { apply: (target) => removeRow(target, list, index), result: { act: 'rerender' } };
  }
  if (el.dataset.sexport !== undefined) exportSystemFile(system);
  return null;
}

export function handleSystemEditorClick(system: RulesSystem, button: Element): EditorResult {
  const edit = systemEditorEdit(system, button);
  edit?.apply(system);
  return edit?.result ?? null;
}

export function focusLastRowLabel(container: Element, list: string): void {
  const labels = [...container.querySelectorAll<HTMLInputElement>('input[data-sp]')].filter((input) => {
    const path = input.dataset.sp ?? '';
    return path.startsWith(`${list}.`) && path.endsWith('.label');
  });
  const last = labels.at(-1);
  last?.focus();
  last?.select();
}
