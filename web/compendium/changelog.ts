// What changed in each release, newest first: the help's "Nouveautés" and the landing page's list.
import { escapeHtml, queryElement } from '../core/helpers';

export interface ChangeEntry {
  /** "YYYY-MM-DD". */
  d: string;
  /** Title. */
  t: string;
  /** Lines: [category, text]. */
  L: [string, string][];
}

export const FRENCH_MONTHS = [
  'janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre',
] as const;

export const CHANGELOG: readonly ChangeEntry[] = [
  {
    d: '2026-11-22',
    t: 'Tessarine Box devient Mirecrest ; style « Épouvante », cartes animées',
    L: [
      ['Site', 'Nouvelle apparence « nuit runique » pour l’accueil, la connexion et Mes campagnes : bleu encre, argent lunaire, runes qui luisent ; l’accueil abandonne le livre pour un sceau runique autour du logo, sous un voile de brume qui se lève.'],
      ['Site', 'Nouveau logo Mirecrest sur le site, dans l’onglet du navigateur et pour l’application.'],
      ['Site', 'Le site a maintenant sa propre adresse ; l’ancienne adresse fonctionne toujours.'],
      ['Application', 'Version 0.1.6 de l’application : elle ouvre le site en ligne, porte le nouveau logo et le nouveau titre, et son installateur est bien plus léger à télécharger.'],
      ['Jetons', 'Les noms sous les jetons n’apparaissent plus qu’au survol de la souris (ou sur le jeton sélectionné), dans une nouvelle pastille sombre en fondu ; maintenir Alt les affiche tous.'],
      ['Dés', 'Le bouton « Lancer » d’une main de plusieurs dés s’affiche maintenant au-dessus de la barre des dés.'],
      ['Site', 'Tessarine Box prend le nom de Mirecrest : un nom unique, qui se lit aussi bien en français qu’en anglais.'],
      ['Correctifs', 'Les poignées pour agrandir et tourner un jeton répondent de nouveau exactement sous la souris (elles étaient décalées vers le bas).'],
      ['Carte', 'Cartes et fonds de table animés : GIF (et vidéos MP4 / WebM) gardés en pleine qualité, déplaçables, tournables et redimensionnables comme une carte normale.'],
      ['Styles', 'Nouveau style de table « Épouvante » : l’ambiance horreur (cendre, sang frais) avec des lettres bien lisibles. À choisir dans Paramètres → Style, ou à la création d’une campagne.'],
    ],
  },
  {
    d: '2026-11-21',
    t: 'Portraits fiables, table plus fluide',
    L: [
      ['Correctifs', 'Les portraits des jetons s’affichent de nouveau chez tous les joueurs, même juste après leur envoi.'],
      ['Correctifs', 'Un portrait recadré garde son cadrage après le rechargement de la page.'],
      ['Performance', 'Le brouillard de guerre se recalcule seulement quand un jeton bouge ou qu’une porte s’ouvre.'],
      ['Performance', 'La carte ne se redessine plus quand rien ne change : moins de chauffe sur les portables.'],
      ['Jetons', 'Les jetons glissés par un joueur arrivent chez le MJ sans saut ni retour en arrière.'],
      ['Discussion', 'Les longs messages se replient, avec « Lire la suite ».'],
      ['Réserve', 'La recherche de la réserve trouve aussi les jetons rangés dans un dossier fermé.'],
      ['Combat', 'Le tour passe au suivant même quand le jeton actif vient d’être supprimé.'],
      ['Interface', 'Les panneaux gardent leur position de défilement quand on change d’onglet.'],
      ['Outils', 'La règle affiche la distance en mètres avec une décimale.'],
      ['Correctifs', 'Importer une sauvegarde ne double plus les scènes déjà présentes.'],
    ],
  },
  {
    d: '2026-11-20',
    t: 'Plus d’écran noir, base de données ménagée',
    L: [
      ['Correctifs', 'Plus d’écran noir à l’ouverture d’une campagne quand la connexion est lente : la table s’affiche puis se remplit.'],
      ['Performance', 'La table est enregistrée moins souvent, et seulement quand elle a changé : la base de données respire.'],
    ],
  },
  {
    d: '2026-11-18',
    t: 'Cartes qui tournent, jetons partagés, registre des ajouts',
    L: [
      ['Carte', 'Les cartes tournent et se retournent, avec leurs murs, portes et lumières.'],
      ['Jetons', 'Un jeton peut appartenir à plusieurs joueurs à la fois.'],
      ['Accueil', 'Le registre des ajouts montre ce qui change à chaque version.'],
      ['Joueurs', 'Les joueurs posent eux-mêmes leurs personnages depuis leur réserve.'],
      ['Scènes', 'Le MJ envoie tout le groupe, ou un seul joueur, dans une autre scène.'],
      ['Fiche', 'Les emplacements de sorts et les dés de vie se cochent directement sur la fiche.'],
      ['Discussion', 'Les messages privés montrent à qui ils ont été envoyés.'],
      ['Ambiance', 'Chaque scène garde sa propre ambiance sonore.'],
      ['Correctifs', 'Les portes fermées bloquent de nouveau la vue des jetons de joueurs.'],
    ],
  },
  {
    d: '2026-11-17',
    t: 'Effets visuels, dés multiples, accueil en grimoire',
    L: [
      ['Effets', 'Vingt-quatre effets visuels à lancer sur la carte : boule de feu, foudre, soins, brume…'],
      ['Effets', 'Les zones qui durent (brume, toile) restent sur la carte jusqu’à ce qu’on les retire.'],
      ['Effets', 'Un sort ou une attaque de la fiche peut viser son effet visuel juste après le jet.'],
      ['Dés', 'Plusieurs dés se lancent ensemble depuis la barre des dés.'],
      ['Dés', 'Les dés choisis s’ajoutent au prochain test ou à la prochaine attaque.'],
      ['Dés', 'Raccourcis de jets personnels, pour le MJ et pour chaque personnage.'],
      ['Accueil', 'Nouvel accueil en grimoire, avec un d20 à lancer pour le plaisir.'],
      ['Jetons', 'Effets animés sur les jetons : rage, aura, bénédiction…'],
      ['Jetons', 'Transparence réglable pour les jetons invisibles ou éthérés.'],
      ['Combat', 'Les attaques disent « touché » ou « raté » contre la cible choisie avec T.'],
      ['Styles', 'Onze styles de table, à choisir pour chaque campagne.'],
      ['Discussion', 'La commande /desc écrit un texte de narration, sans nom.'],
      ['Correctifs', 'Le zoom à la molette reste centré sous la souris.'],
    ],
  },
  {
    d: '2026-11-10',
    t: 'Combat, compendium, cadres et application Windows',
    L: [
      ['Combat', 'Suivi d’initiative avec les rounds, le tour actif et les états qui s’épuisent.'],
      ['Combat', 'Les dégâts et les soins s’appliquent depuis le message du jet.'],
      ['Compendium', 'Sorts et objets du SRD en français, ajoutés à la fiche en un clic ; bestiaire complet (334 créatures) au choix.'],
      ['Compendium', 'Journal de campagne, carnet personnel, quêtes et PNJ à révéler aux joueurs.'],
      ['Jetons', 'Dix-sept cadres dessinés pour les jetons, ou un cadre importé.'],
      ['Fiche', 'Fiche D&D 5e complète, avec jets de caractéristiques, compétences et attaques.'],
      ['Fiche', 'Systèmes de règles personnalisés, avec leur propre fiche.'],
      ['Application', 'Application Windows avec mises à jour automatiques.'],
      ['Outils', 'Éditeur de carte : murs, portes, lumières et obscurité.'],
      ['Joueurs', 'Mode spectateur : un lien pour regarder la table sans jouer.'],
      ['Interface', 'Aide et raccourcis avec la touche ?, et un guide de découverte pour les nouveaux joueurs.'],
    ],
  },
];

/** "2026-12-01" → "1er décembre 2026". */
export function formatChangeDate(date: string): string {
  const [year, month, day] = String(date).split('-').map(Number);
  return `${day === 1 ? '1er' : day} ${FRENCH_MONTHS[month - 1] ?? ''} ${year}`;
}

export function changeEntryHtml(entry: ChangeEntry): string {
  const lines = entry.L.map(([cat, text]) => `<li><span class="ajcat">${escapeHtml(cat)}</span> ${escapeHtml(text)}</li>`).join('');
  return (
    `<article class="ajentry"><header><time datetime="${escapeHtml(entry.d)}">${formatChangeDate(entry.d)}</time>` +
    `<h3>${escapeHtml(entry.t)}</h3></header><ul>${lines}</ul></article>`
  );
}

export function renderChangeList(): void {
  const list = queryElement('#ajList');
  if (!list || !CHANGELOG.length) return;
  const [newest, ...older] = CHANGELOG;
  const more = older.length
    ? `<details class="ajold"><summary>Voir les ajouts précédents (${older.length})</summary>${older.map(changeEntryHtml).join('')}</details>`
    : '';
  list.innerHTML = changeEntryHtml(newest) + more;
}
