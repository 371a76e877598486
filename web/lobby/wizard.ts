// The campaign creation wizard of the lobby: name, theme, rules, an optional shaping of a custom
// rules system, and the recap whose last button creates the campaign.
import { escapeHtml, queryElement } from '../core/helpers';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { reducedMotion } from '../core/state';
import { THEMES } from '../core/theme';
import type { RulesSystem } from '../model/campaign';
import { backendClient } from '../sync/backend';
import { opening } from './opening';
import { navigateQuery, setMsg } from './page';
import { unreadableFileText } from '../common/errorTexts';
import { CAMPAIGN_NAME_MAX, campaignName, campaignSetup, NEW_CAMPAIGN_NAME, wizardSteps, type WizardState } from './wizard-steps';

export const CAMPAIGN_NAME_IDEAS = [
  'La Crypte des Gobelins',
  'Les Ombres d’Eldoria',
  'Station Orion',
  'Le Manoir Blackwood',
  'La Couronne de Cendres',
  'Les Naufragés du Vide',
];

export const THEME_TITLE_FONTS: Record<string, string> = {
  fantasy: "'IM Fell English SC',Georgia,serif",
  scifi: "'Orbitron',sans-serif",
  horror: "'UnifrakturMaguntia',serif",
  dread: "'Grenze Gotisch',serif",
  neutral: "'Inter',sans-serif",
  pirate: "'Pirata One',serif",
  nordic: "'Cinzel',serif",
  cyber: "'Audiowide',sans-serif",
  sylvan: "'Cormorant Garamond',serif",
  steam: "'Rye',serif",
  wasteland: "'Black Ops One',sans-serif",
};

/** The wizard's choices, kept while the page lives (leaving the tab and coming back keeps them). */
export const wizardState: WizardState = {
  step: 0,
  seen: 0,
  name: '',
  theme: 'fantasy',
  sys: 'dnd',
  src: 'example',
  system: { id: 'custom' },
  edited: false,
  camps: null,
  fileName: '',
  from: '',
  srd: true,
};

let editorBound = false;

/**
 * The example system and the editor's input handling come from the rules editor, whichever order
 * the features install in: both are taken at the first drawing, when every feature is in.
 */
function prepareEditor(card: HTMLElement): void {
  if (editorBound) return;
  editorBound = true;
  wizardState.system = routines.defaultRulesSystem();
  routines.bindSystemEditorInputs(
    card,
    () => (card.dataset.step === 'systeme' ? wizardState.system : null),
    (rerender) => {
      wizardState.edited = true;
      const next = queryElement('#wNext');
      if (next) next.textContent = 'Continuer →';
      if (rerender) renderWizard();
    },
  );
}

const STEP_HEADS: Record<string, [string, string, string]> = {
  histoire: ['Étape 1', 'Comment s’appelle ton aventure ?', 'Le nom que verront tes joueurs dans leur liste de campagnes. Tu pourras le changer plus tard.'],
  ambiance: ['Étape 2', 'Quelle ambiance pour ta table ?', 'Le style graphique de l’interface pendant la partie : couleurs, polices, jetons.'],
  regles: ['Étape 3', 'Avec quelles règles joues-tu ?', 'Elles définissent le contenu des fiches de personnage et la façon de lancer les dés.'],
  systeme: [
    'Étape 4 · facultative',
    'Façonne ton système',
    'Règle-le maintenant, ou passe directement à la suite : tout reste modifiable depuis la table, dans les Paramètres de la table (l’engrenage).',
  ],
  pret: ['Dernière étape', 'Tout est prêt.', 'Ta table démarrera vide, prête pour tes cartes et tes personnages. Tu en seras le maître du jeu.'],
};

function theme(key: string) {
  return THEMES.find(([k]) => k === key) ?? THEMES[0];
}

export function themeLabel(key: string): string {
  return theme(key)[1];
}

function themeVars(key: string): string {
  const [bg, accent, accent2] = theme(key)[3];
  return `--tb:${bg};--ta:${accent};--ta2:${accent2}`;
}

function titleFont(key: string): string {
  return THEME_TITLE_FONTS[key] ?? THEME_TITLE_FONTS.fantasy;
}

export function themeMockHtml(key: string, name: string): string {
  return `<span class="tmock" style="${escapeHtml(themeVars(key))}" aria-hidden="true">
<span class="tmside"><b style="font-family:${escapeHtml(titleFont(key))}">${escapeHtml(name || 'Ma campagne')}</b><i></i><i></i><i></i></span>
<span class="tmmap"><span class="tmglow"></span><span class="tmtok" style="left:28%;top:40%"></span><span class="tmtok b" style="left:62%;top:58%"></span></span>
<span class="tmright"><i></i><small></small><small></small></span></span>`;
}

function option(attr: string, value: string, pressed: boolean, mark: string, title: string, text: string, points: string[] = []): string {
  const list = points.length ? `<ul>${points.map((p) => `<li>${escapeHtml(p)}</li>`).join('')}</ul>` : '';
  return `<button type="button" class="wopt" ${attr}="${escapeHtml(value)}" aria-pressed="${pressed}">${mark ? `<span class="wmark">${escapeHtml(mark)}</span>` : ''}<b>${escapeHtml(title)}</b><span>${escapeHtml(text)}</span>${list}</button>`;
}

function historyHtml(): string {
  const chips = CAMPAIGN_NAME_IDEAS.map((idea) => `<button type="button" class="wchip" data-nname="${escapeHtml(idea)}">${escapeHtml(idea)}</button>`).join('');
  return `<input id="newCamp" class="wname" value="${escapeHtml(wizardState.name)}" placeholder="Nom de la campagne" aria-label="Nom de la campagne" maxlength="${CAMPAIGN_NAME_MAX}" autocomplete="off">
<div class="wideas"><span>En manque d’inspiration ?</span>${chips}</div>`;
}

function ambianceHtml(): string {
  const buttons = THEMES.map(
    ([key, label, description]) =>
      `<button type="button" class="wtheme" data-ntheme="${escapeHtml(key)}" aria-pressed="${wizardState.theme === key}">${themeMockHtml(key, wizardState.name)}<b>${escapeHtml(label)}</b><small>${escapeHtml(description)}</small><span class="wcheck" aria-hidden="true">✓</span></button>`,
  ).join('');
  return `<div class="wthemes">${buttons}</div>`;
}

function customStartHtml(): string {
  const sources = [
    option('data-nsrc', 'dnd', wizardState.src === 'dnd', '', 'La base D&D 5e', 'Les six caractéristiques, les 18 compétences et les jauges de D&D, à modifier à ta guise.'),
    option('data-nsrc', 'example', wizardState.src === 'example', '', 'Un exemple', 'Physique, Agilité, Esprit, Social : une base simple à adapter.'),
    option('data-nsrc', 'file', wizardState.src === 'file', '', 'Un fichier modèle', 'Un système exporté depuis une autre table (.systeme.json).'),
    option('data-nsrc', 'camp', wizardState.src === 'camp', '', 'Une de mes campagnes', 'Reprendre le système d’une campagne existante.'),
  ].join('');
  let extra = '';
  if (wizardState.src === 'file') {
    extra = `<div class="wfile"><label class="btn sm" for="newSysFile">Choisir un fichier…</label><span>${escapeHtml(wizardState.fileName || 'Aucun fichier choisi')}</span></div>`;
  } else if (wizardState.src === 'camp') {
    if (wizardState.camps === null) extra = '<p class="legend">Chargement de tes campagnes…</p>';
    else if (wizardState.camps.length === 0) extra = '<p class="legend">Aucune de tes campagnes n’utilise encore de système personnalisé.</p>';
    else {
      const options = wizardState.camps
        .map((c) => `<option value="${escapeHtml(c.id)}"${c.id === wizardState.from ? ' selected' : ''}>${escapeHtml(c.name)} · ${escapeHtml(c.system.name ?? '')}</option>`)
        .join('');
      extra = `<label class="wfrom">Copier le système de<select id="newSysFrom"><option value="">Choisir une campagne…</option>${options}</select></label>`;
    }
  }
  return `<h3 class="wsub">Point de départ</h3><div class="wopts">${sources}</div>${extra}`;
}

function rulesHtml(): string {
  const systems =
    option('data-nsys', 'dnd', wizardState.sys === 'dnd', 'd20', 'Donjons & Dragons 5e', 'Prêt à jouer, sans rien configurer.', [
      'Six caractéristiques et 18 compétences',
      'Maîtrise, attaques, sorts et dégâts',
      'Bestiaire de créatures inclus',
    ]) +
    option('data-nsys', 'custom', wizardState.sys === 'custom', '✦', 'Mon propre système', 'Pour un autre jeu, ou tes règles maison.', [
      'Tes caractéristiques et compétences',
      'Tes jauges (vie, énergie, santé mentale…)',
      'Dé + bonus, ou jet sous la valeur',
    ]);
  const more =
    wizardState.sys === 'dnd'
      ? `<h3 class="wsub">Bestiaire</h3><div class="wopts">${option('data-nsrd', '1', wizardState.srd, '', 'Bestiaire complet', 'Les 334 créatures du SRD 5.1, du rat géant au dragon ancien, prêtes à poser sur la carte.')}${option('data-nsrd', '0', !wizardState.srd, '', 'Bestiaire essentiel', 'Une sélection courte de créatures classiques, plus celles que tu crées toi-même.')}</div>`
      : customStartHtml();
  return `<div class="wopts">${systems}</div>${more}`;
}

function recapRow(label: string, value: string, step: string): string {
  return `<li><span>${escapeHtml(label)}</span><b>${escapeHtml(value)}</b><button type="button" class="btn ghost sm" data-wgo="${step}">Modifier</button></li>`;
}

function readyHtml(): string {
  const name = wizardState.name.trim() || NEW_CAMPAIGN_NAME;
  const [, label, , [bg, accent, accent2]] = theme(wizardState.theme);
  const cover = `background:radial-gradient(ellipse at 30% 0%,color-mix(in srgb,${accent} 40%,transparent),transparent 60%),radial-gradient(ellipse at 90% 100%,color-mix(in srgb,${accent2} 47%,transparent),transparent 60%),${bg}`;
  const s = wizardState.system;
  const rows = [
    recapRow('Nom', name, 'histoire'),
    recapRow('Ambiance', label, 'ambiance'),
    recapRow('Règles', wizardState.sys === 'dnd' ? 'Donjons & Dragons 5e' : (s.name ?? ''), 'regles'),
    wizardState.sys === 'dnd'
      ? recapRow('Bestiaire', wizardState.srd ? 'Complet · 334 créatures du SRD' : 'Essentiel', 'regles')
      : recapRow(
          'Contenu',
          `${s.stats?.length ?? 0} caractéristiques · ${s.skills?.length ?? 0} compétences · ${s.res?.length ?? 0} jauges · dé ${s.die ?? ''}`,
          'systeme',
        ),
  ].join('');
  return `<div class="wpreview"><div class="wcover" style="${escapeHtml(cover)}"><span class="crole gm">MJ</span><span class="tstyle">${escapeHtml(label)}</span></div>
<b style="font-family:${escapeHtml(titleFont(wizardState.theme))}">${escapeHtml(name)}</b><small>Créée à l’instant</small></div><ul class="wrecap">${rows}</ul>`;
}

function stepBody(id: string): string {
  if (id === 'histoire') return historyHtml();
  if (id === 'ambiance') return ambianceHtml();
  if (id === 'regles') return rulesHtml();
  if (id === 'systeme') return routines.systemEditorHtml(wizardState.system, { share: false });
  return readyHtml();
}

export function renderWizard(focus = false): void {
  const card = queryElement('#newCampOpts');
  if (card) prepareEditor(card);
  const steps = wizardSteps(wizardState);
  wizardState.step = Math.min(Math.max(0, wizardState.step), steps.length - 1);
  const [current] = steps[wizardState.step];
  const list = queryElement('#wSteps');
  if (list) {
    list.innerHTML = steps
      .map(([, title], i) => {
        const cls = i < wizardState.step ? 'done' : i === wizardState.step ? 'cur' : '';
        const mark = i < wizardState.step ? '✓' : String(i + 1);
        return `<li class="${cls}"><button type="button" data-wstep="${i}"${i > wizardState.seen ? ' disabled' : ''} aria-current="${i === wizardState.step ? 'step' : 'false'}"><span>${mark}</span> ${escapeHtml(title)}</button></li>`;
      })
      .join('');
  }
  if (card) {
    const [eyebrow, heading, lead] = STEP_HEADS[current];
    card.innerHTML = `<p class="weyebrow">${escapeHtml(eyebrow)}</p><h2>${escapeHtml(heading)}</h2><p class="wlead">${escapeHtml(lead)}</p>${stepBody(current)}`;
    card.dataset.step = current;
  }
  const back = queryElement('#wBack');
  if (back) back.style.visibility = wizardState.step === 0 ? 'hidden' : '';
  const last = wizardState.step === steps.length - 1;
  const next = queryElement('#wNext');
  if (next) {
    next.hidden = last;
    next.textContent = current === 'systeme' && !wizardState.edited ? 'Passer cette étape →' : 'Continuer →';
  }
  const create = queryElement('#createCamp');
  if (create) create.hidden = !last;
  if (focus && current === 'histoire') setTimeout(() => queryElement('#newCamp')?.focus(), 30);
}

export function goToStep(n: number): void {
  const steps = wizardSteps(wizardState);
  wizardState.step = Math.min(Math.max(0, n), steps.length - 1);
  wizardState.seen = Math.max(wizardState.seen, wizardState.step);
  renderWizard(true);
  queryElement('.lobbyhead')?.scrollIntoView({ block: 'start', behavior: reducedMotion ? 'auto' : 'smooth' });
}

export async function loadCustomCampaigns(): Promise<void> {
  const user = session.currentUser;
  let camps: WizardState['camps'] = [];
  if (user && backendClient) {
    const { data, error } = await backendClient.from('campaigns').select('id,name,sys:state->system').eq('gm', user.id);
    if (!error && Array.isArray(data)) {
      camps = (data as { id: string; name: string; sys: RulesSystem | null }[])
        .filter((row) => row.sys && typeof row.sys === 'object' && row.sys.id === 'custom')
        .map((row) => ({ id: row.id, name: row.name, system: row.sys! }));
    }
  }
  wizardState.camps = camps;
  renderWizard();
}

function onCardClick(event: MouseEvent): void {
  const button = (event.target as Element).closest<HTMLElement>('button');
  const card = queryElement('#newCampOpts');
  if (!button || !card) return;
  const d = button.dataset;
  if (d.nname !== undefined) {
    wizardState.name = d.nname;
    renderWizard(true);
  } else if (d.ntheme !== undefined) {
    wizardState.theme = d.ntheme;
    renderWizard();
  } else if (d.nsys !== undefined) {
    wizardState.sys = d.nsys === 'custom' ? 'custom' : 'dnd';
    renderWizard();
  } else if (d.nsrd !== undefined) {
    wizardState.srd = d.nsrd === '1';
    renderWizard();
  } else if (d.nsrc !== undefined) {
    chooseSource(d.nsrc);
  } else if (d.wgo !== undefined) {
    const index = wizardSteps(wizardState).findIndex(([id]) => id === d.wgo);
    if (index >= 0) goToStep(index);
  } else {
    const result = routines.handleSystemEditorClick(wizardState.system, button);
    if (!result) return;
    wizardState.edited = true;
    renderWizard();
    if (result.focus) routines.focusLastRowLabel(card, result.focus);
  }
}

function chooseSource(src: string): void {
  if (src !== 'dnd' && src !== 'example' && src !== 'file' && src !== 'camp') return;
  wizardState.src = src;
  if (src === 'example') {
    wizardState.system = routines.defaultRulesSystem();
    wizardState.edited = false;
  } else if (src === 'dnd') {
    wizardState.system = routines.dndBaseRulesSystem();
    wizardState.edited = true;
  } else if (src === 'camp' && wizardState.camps === null) {
    void loadCustomCampaigns();
  }
  renderWizard();
}

async function onSystemFile(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  try {
    wizardState.system = await routines.readSystemFile(file);
    wizardState.fileName = file.name;
    wizardState.edited = true;
    renderWizard();
  } catch (error) {
    setMsg('#lobbyMsg', 'Modèle illisible : ' + unreadableFileText(error, 'un modèle exporté depuis l’éditeur de règles'), true);
  }
}

export async function createCampaign(): Promise<void> {
  const user = session.currentUser;
  const button = queryElement<HTMLButtonElement>('#createCamp');
  if (!user || !button || !backendClient) return;
  const name = campaignName(wizardState.name);
  button.disabled = true;
  button.textContent = 'Le voile se lève…';
  const overlay = opening(name);
  const insert = backendClient.from('campaigns').insert({ name, gm: user.id, state: { setup: campaignSetup(wizardState) } }).select('id').single();
  // The page moves on from the burst: the rest of the show would only hold the table back.
  const [{ data, error }] = await Promise.all([insert, overlay.opened]);
  button.disabled = false;
  button.textContent = 'Lever le voile';
  const id = (data as { id?: unknown } | null)?.id;
  if (error || typeof id !== 'string') {
    overlay.cancel();
    setMsg('#lobbyMsg', 'Création impossible : ' + (error?.message ?? 'pas de réponse du serveur'), true);
    return;
  }
  navigateQuery('?c=' + encodeURIComponent(id));
}

export function bindWizard(): void {
  const card = queryElement('#newCampOpts');
  card?.addEventListener('click', onCardClick);
  card?.addEventListener('input', (event) => {
    const target = event.target as HTMLInputElement;
    if (target.id === 'newCamp') wizardState.name = target.value.slice(0, CAMPAIGN_NAME_MAX);
  });
  card?.addEventListener('keydown', (event) => {
    if ((event.target as Element).id === 'newCamp' && event.key === 'Enter') {
      event.preventDefault();
      goToStep(wizardState.step + 1);
    }
  });
  card?.addEventListener('change', (event) => {
    const target = event.target as HTMLSelectElement;
    if (target.id !== 'newSysFrom') return;
    wizardState.from = target.value;
    const camp = wizardState.camps?.find((c) => c.id === wizardState.from);
    if (camp) {
      wizardState.system = structuredClone(camp.system);
      wizardState.edited = true;
    }
    renderWizard();
  });
  queryElement('#wSteps')?.addEventListener('click', (event) => {
    const step = (event.target as Element).closest<HTMLElement>('[data-wstep]');
    if (step) goToStep(Number(step.dataset.wstep));
  });
  queryElement('#wNext')?.addEventListener('click', () => goToStep(wizardState.step + 1));
  queryElement('#wBack')?.addEventListener('click', () => goToStep(wizardState.step - 1));
  const file = queryElement<HTMLInputElement>('#newSysFile');
  file?.addEventListener('change', () => void onSystemFile(file));
  queryElement('#createCamp')?.addEventListener('click', () => void createCampaign());
}
