// The discovery guide: four screens shown once to a new player, replayable from the help.
import { queryElement } from '../core/helpers';
import { session } from '../core/session';
import { closeHelp } from './help';

export const GUIDE_STEPS: readonly (readonly [title: string, html: string])[] = [
  ['Ta fiche', 'La colonne de droite, onglet <b>Fiche</b>, montre ton personnage. Clique sur une caractéristique, une compétence ou une action pour lancer le dé. « Ouvrir la fiche complète » l’affiche en grand.'],
  ['Ton jeton', 'Glisse ton jeton sur la carte pour le déplacer (clic droit maintenu ou Espace + glisser pour bouger la vue). Double-clic pour ouvrir ta fiche, clic droit pour ses effets (rage, aura…). Survole un ennemi et appuie sur <b>T</b> pour le cibler : tes attaques diront « touché » ou « raté ».'],
  ['Les dés', 'En bas, clique sur un dé pour le lancer. <b>Avantage</b> et <b>Désavantage</b> s’appliquent au prochain d20. Le <b>+</b> crée tes propres raccourcis de jets.'],
  ['La discussion', 'À gauche, choisis au nom de qui tu parles (toi ou ton personnage). Écris <b>/r 1d20+5</b> pour lancer depuis un message. Ton <b>carnet</b> personnel est dans l’onglet Journal. La touche <b>?</b> rouvre cette aide.'],
];

/** Local-storage key: set once the guide was finished or skipped. */
export const GUIDE_KEY = 'tb-guide';
/** A new player sees the guide this long after the campaign opens. */
export const GUIDE_DELAY_MS = 1500;

export const guideState = { i: 0 };

export function renderGuideStep(): void {
  const body = queryElement('#helpBody');
  const modal = queryElement('#helpModal');
  if (!body || !modal) return;
  const i = guideState.i;
  const [title, html] = GUIDE_STEPS[i];
  const dots = GUIDE_STEPS.map((_, k) => `<span class="gdot${k === i ? ' on' : ''}"></span>`).join('');
  const last = i === GUIDE_STEPS.length - 1;
  body.innerHTML =
    `<p class="gcount">Découverte · ${i + 1} / ${GUIDE_STEPS.length}</p><h2 id="helpTitle">${title}</h2><p class="gtext">${html}</p>` +
    `<div class="gdots">${dots}</div><div class="cacts"><button type="button" class="ghost" id="gSkip">Passer</button>` +
    (i > 0 ? '<button type="button" class="ghost" data-gnext="-1">‹ Précédent</button>' : '') +
    `<button type="button" data-gnext="1">${last ? 'C’est parti !' : 'Suivant ›'}</button></div>`;
  modal.hidden = false;
}

export function startGuide(): void {
  guideState.i = 0;
  renderGuideStep();
}

export function finishGuide(): void {
  closeHelp();
  try {
    localStorage.setItem(GUIDE_KEY, '1');
  } catch {
    // A refused storage only means the guide may show again.
  }
}

export function stepGuide(delta: number): void {
  const next = guideState.i + delta;
  if (next >= GUIDE_STEPS.length) return finishGuide();
  guideState.i = Math.max(0, next);
  renderGuideStep();
}

/** Players who never finished the guide get it shortly after the campaign opens; never the GM nor spectators. */
export function autoStartGuide(): void {
  if (session.role !== 'player' || session.spectator) return;
  let seen: string | null;
  try {
    seen = localStorage.getItem(GUIDE_KEY);
  } catch {
    return;
  }
  if (!seen) setTimeout(startGuide, GUIDE_DELAY_MS);
}
