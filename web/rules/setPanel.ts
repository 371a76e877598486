// The settings dialog's "Style graphique" and "Règles et fiches" sections, which share #setPanel:
// the theme grid, the rules switch with the bestiary choice or the template editor, and the
// template files. Everything shown is read again from the table on each render.
import { escapeHtml, queryElement } from '../core/helpers';
import { state } from '../core/state';
import { changeTable } from '../core/table-changes';
import { DEFAULT_THEME, THEMES, applyTheme, isThemeKey } from '../core/theme';
import { showToast } from '../core/toast';
import { activeCustomSystem } from '../characters/customRules';
import { setByPath } from '../characters/setByPath';
import { changeRules, switchRulesSystem } from './rulesSwitch';
import { editorFieldEdit, focusLastRowLabel, systemEditorEdit, systemEditorHtml } from './systemEditor';
import { readSystemFile } from './templateFile';
import { dndBaseRulesSystem } from './template';

export type SetPanelMode = 'style' | 'regles';

export let setPanelMode: SetPanelMode = 'style';

export function setSetPanelMode(mode: SetPanelMode): void {
  setPanelMode = mode;
}

function styleHtml(): string {
  const current = isThemeKey(state.theme) ? state.theme : DEFAULT_THEME;
  const buttons = THEMES.map(
    ([key, label, description, swatch]) =>
      `<button type="button" class="thm" data-theme="${key}" aria-pressed="${key === current}">` +
      `<span class="sw">${swatch.map((c) => `<i style="background:${c}"></i>`).join('')}</span>` +
      `<b>${escapeHtml(label)}</b><small>${escapeHtml(description)}</small></button>`,
  );
  return (
    `<p class="lead">Le style de l’interface pendant la partie. Il s’applique immédiatement, pour toi et pour tes joueurs.</p>` +
    `<div class="themes gsthemes">${buttons.join('')}</div>`
  );
}

function rulesHtml(): string {
  const system = activeCustomSystem();
  const pill = (key: string, label: string, on: boolean) => `<button type="button" class="pill" data-sys="${key}" aria-pressed="${on}">${label}</button>`;
  const head =
    `<p class="lead">Le système de règles définit le contenu des fiches et la façon de lancer les dés.</p>` +
    `<div class="pills">${pill('dnd', 'D&amp;D 5e', !system)}${pill('custom', 'Personnalisé', !!system)}</div>` +
    `<p class="legend">Changer de système met les fiches existantes de côté : elles réapparaissent si tu reviens au système précédent.</p>`;
  if (system) return head + systemEditorHtml(system);
  return (
    head +
    `<p class="legend">D&amp;D 5e : six caractéristiques, 18 compétences, maîtrise, attaques et bestiaire prêts à l’emploi.</p>` +
    `<label class="chk"><input type="checkbox" id="srdToggle"${state.srd === false ? '' : ' checked'}> Bestiaire complet (334 créatures du SRD 5.1)</label>` +
    `<p class="legend">Décoché, le bestiaire ne propose que la sélection essentielle et tes propres créatures.</p>`
  );
}

/** True while a field of the section writes what it shows already: the section is not drawn again under it. */
let fieldWriting = false;

/** Whether the change being applied is a field of this section writing what it shows. */
export function isSetPanelFieldChange(): boolean {
  return fieldWriting;
}

function writeFromField(change: () => void): void {
  fieldWriting = true;
  try {
    change();
  } finally {
    fieldWriting = false;
  }
}

export function renderSetPanel(): void {
  const panel = queryElement('#setPanel');
  const body = queryElement('#setBody');
  if (!panel || !body || panel.hidden) return;
  body.innerHTML = setPanelMode === 'regles' ? rulesHtml() : styleHtml();
}

function onClick(event: MouseEvent): void {
  const button = (event.target as Element | null)?.closest<HTMLElement>('button');
  if (!button) return;
  const theme = button.dataset.theme;
  if (theme !== undefined) {
    if (!isThemeKey(theme)) return;
    applyTheme(theme);
    changeTable({ settings: true }, (table) => {
      table.theme = theme;
    });
    return;
  }
  const target = button.dataset.sys;
  if (target === 'dnd' || target === 'custom') {
    switchRulesSystem(target);
    return;
  }
  const system = activeCustomSystem();
  if (!system) return;
  if (button.dataset.sdnd !== undefined) {
    changeRules((table) => {
      table.system = dndBaseRulesSystem();
    });
    showToast('Base D&D chargée (Ctrl+Z pour revenir)');
    return;
  }
  const edit = systemEditorEdit(system, button);
  if (!edit) return;
  changeRules((table) => {
    if (table.system) edit.apply(table.system);
  });
  const body = queryElement('#setBody');
  if (edit.result.focus && body) focusLastRowLabel(body, edit.result.focus);
}

/** A typed field of the template editor; the section is drawn again only when its layout follows the field. */
function onEditorField(event: Event): void {
  if (setPanelMode !== 'regles' || !activeCustomSystem()) return;
  const edit = editorFieldEdit(event);
  if (!edit) return;
  const write = () =>
    changeRules((table) => {
      if (table.system) setByPath(table.system, edit.path, edit.value);
    });
  if (edit.rerender) write();
  else writeFromField(write);
}

function onBestiaryToggle(event: Event): void {
  const box = event.target as HTMLInputElement;
  if (box.id !== 'srdToggle') return;
  const full = box.checked;
  writeFromField(() =>
    changeTable({ settings: true }, (table) => {
      table.srd = full;
    }),
  );
  showToast(full ? 'Bestiaire complet activé' : 'Bestiaire essentiel');
}

async function onImport(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  input.value = '';
  // The wizard reads the same picker for its own template; only the open settings take it as the table's.
  if (!file || queryElement('#setPanel')?.hidden !== false) return;
  try {
    const system = await readSystemFile(file);
    changeRules((table) => {
      table.system = system;
    });
    showToast(`Modèle importé : ${system.name ?? ''}`);
  } catch (error) {
    showToast(`Modèle illisible : ${error instanceof Error ? error.message : String(error)}`);
  }
}

export function bindSetPanel(): void {
  const body = queryElement('#setBody');
  if (body) {
    body.addEventListener('click', onClick);
    body.addEventListener('change', onBestiaryToggle);
    body.addEventListener('input', onEditorField);
    body.addEventListener('change', onEditorField);
  }
  const picker = queryElement<HTMLInputElement>('#sysImport');
  picker?.addEventListener('change', () => void onImport(picker));
}
