// The help dialog and the discovery guide, sharing one modal.
import { escapeHtml, queryElement } from '../core/helpers';
import { session } from '../core/session';
import { CHANGELOG, formatChangeDate } from './changelog';

export const HELP_SHORTCUTS: readonly (readonly [title: string, rows: readonly (readonly [gesture: string, effect: string])[]])[] = [
  ['Carte', [
    ['Molette', 'Zoomer'],
    ['Clic droit maintenu, molette maintenue ou Espace + glisser', 'Déplacer la vue'],
    ['Double-clic dans le vide', 'Faire un signal (ping)'],
    ['Maj + double-clic', 'Signal qui centre la vue de tout le monde (MJ)'],
  ]],
  ['Jetons', [
    ['Glisser', 'Déplacer ton jeton'],
    ['Glisser dans le vide', 'Sélectionner plusieurs de tes jetons d’un coup'],
    ['Maj + clic', 'Ajouter un jeton à la sélection'],
    ['Clic droit pendant le glisser', 'Le remettre à sa place'],
    ['Double-clic', 'Ouvrir la fiche'],
    ['Clic droit', 'Menu : cibler, transparence, effets…'],
    ['T (souris sur un jeton)', 'Cibler / ne plus cibler'],
    ['Échap', 'Ne plus rien cibler'],
    ['Alt (maintenu)', 'Afficher le nom de tous les jetons'],
    ['Suppr (joueur)', 'Ranger ton jeton dans ta réserve'],
  ]],
  ['Dés', [
    ['Clic sur un dé', 'L’ajoute à la main (clic droit : en retirer un)'],
    ['Lancer', 'Jette tous les dés choisis ensemble (Entrée)'],
    ['Dés choisis + fiche', 'Ils s’ajoutent au prochain test ou à la prochaine attaque'],
    ['Avantage / Désavantage', 'S’applique au prochain d20'],
    ['ƒx', 'Formule libre : 2d6+3, 4d6kh3…'],
    ['+', 'Créer un raccourci (clic droit dessus pour le modifier)'],
    ['/r 1d20+5 dans la discussion', 'Lancer depuis le message'],
  ]],
  ['Effets visuels', [
    ['Bouton ✦ des outils', 'Choisir une forme et un effet, puis glisser sur la carte'],
    ['« Reste sur la carte »', 'La zone reste (brume, toile…) jusqu’à ce qu’on la retire'],
    ['Fiche : Effet visuel', 'Lié à une attaque ou un sort : un clic pour viser après le jet'],
  ]],
  ['Discussion', [
    ['/me sort son épée', 'Décrire une action de ton personnage'],
    ['/desc La porte grince…', 'Texte de narration, sans nom'],
    ['Choix à gauche du champ', 'Parler en tant que toi ou ton personnage'],
  ]],
  ['Fiche', [
    ['Clic sur une caractéristique ou une compétence', 'Lancer le test'],
    ['Clic sur une action', 'Attaque et dégâts ensemble'],
    ['Compendium', 'Ajouter des sorts et des objets à ta fiche'],
  ]],
  ['MJ', [
    ['Ctrl + D', 'Poser une copie'],
    ['Suppr / Maj + Suppr', 'Ranger en réserve / supprimer'],
    ['Ctrl + Z / Ctrl + Y', 'Annuler / rétablir'],
  ]],
];

/** Delay before the close button takes the focus, once the dialog shows. */
export const HELP_FOCUS_MS = 30;

/** The sections a role sees: players have no "MJ" section. */
export function helpSections(role: string): typeof HELP_SHORTCUTS {
  return role === 'player' ? HELP_SHORTCUTS.filter(([title]) => title !== 'MJ') : HELP_SHORTCUTS;
}

export function helpHtml(role: string): string {
  const sections = helpSections(role)
    .map(([title, rows]) => `<section><h3>${title}</h3><dl>${rows.map(([g, e]) => `<dt>${escapeHtml(g)}</dt><dd>${escapeHtml(e)}</dd>`).join('')}</dl></section>`)
    .join('');
  const newest = CHANGELOG[0];
  const news = newest
    ? `<section class="hnews"><h3>Nouveautés du ${formatChangeDate(newest.d)}</h3><ul>${newest.L.map(
        ([c, t]) => `<li><b>${escapeHtml(c)}</b> · ${escapeHtml(t)}</li>`,
      ).join('')}</ul></section>`
    : '';
  return (
    '<div class="hhead"><h2 id="helpTitle">Aide et raccourcis</h2><button type="button" class="ghost" id="helpClose" title="Fermer">×</button></div>' +
    `<div class="hgrid">${sections}</div>${news}` +
    '<div class="cacts"><button type="button" id="helpGuide">Revoir le guide de découverte</button></div>'
  );
}

export function isHelpOpen(): boolean {
  const modal = queryElement('#helpModal');
  return !!modal && !modal.hidden;
}

export function openHelp(): void {
  const body = queryElement('#helpBody');
  const modal = queryElement('#helpModal');
  if (!body || !modal) return;
  body.innerHTML = helpHtml(session.role);
  modal.hidden = false;
  setTimeout(() => queryElement<HTMLButtonElement>('#helpClose')?.focus(), HELP_FOCUS_MS);
}

export function closeHelp(): void {
  const modal = queryElement('#helpModal');
  if (modal) modal.hidden = true;
}
