// The table's themes and the accent colours that the board's canvas takes from the current one.

/** [key, label, description, swatch: background, accent, accent 2] */
export type Theme = [key: string, label: string, description: string, swatch: [string, string, string]];

export const THEMES: readonly Theme[] = [
  ['fantasy', 'Fantasy', 'Laiton, parchemin, gravures', ['#161513', '#d6b066', '#7d2018']],
  ['scifi', 'Science-fiction', 'Néons froids, interface de bord', ['#0b111b', '#4fd1e8', '#ff4d6a']],
  ['horror', 'Horreur gothique', 'Encre, os, sang séché', ['#120d0d', '#d8c8a8', '#9e1b1b']],
  ['dread', 'Épouvante', 'Cendre, sang frais, lettres lisibles', ['#0e0c0e', '#e04a3a', '#cfc6bd']],
  ['neutral', 'Neutre épuré', 'Sobre, sans thème marqué', ['#17191d', '#8ea7ff', '#e5e7eb']],
  ['pirate', 'Pirates & océans', 'Laiton, eaux profondes, cartes au trésor', ['#0c1a24', '#d9a441', '#4fa3c7']],
  ['nordic', 'Terres nordiques', 'Givre, argent, runes', ['#11171f', '#a9d6f0', '#e6eef5']],
  ['cyber', 'Cyberpunk', 'Néons magenta, nuit urbaine', ['#120c1c', '#ff2bd6', '#f7e600']],
  ['sylvan', 'Féerie sylvestre', 'Mousse, lucioles, magie des bois', ['#111912', '#c8d67a', '#b99cf0']],
  ['steam', 'Steampunk', 'Cuivre, cuir, engrenages', ['#18110b', '#d48a45', '#6fa07a']],
  ['wasteland', 'Désolation', 'Rouille, poussière, survie', ['#161510', '#c9a227', '#c0532b']],
];

export const DEFAULT_THEME = 'fantasy';

/** Read by token, label and dice drawing at every frame, so a theme change shows at the next one. */
export const goldTones = { hi: '#f6dc92', mid: '#b98a3b', lo: '#5a3d13' };

export function isThemeKey(key: unknown): key is string {
  return typeof key === 'string' && THEMES.some(([themeKey]) => themeKey === key);
}

export function applyTheme(key: unknown): void {
  const theme = isThemeKey(key) ? key : DEFAULT_THEME;
  document.body.dataset.theme = theme;
  const style = getComputedStyle(document.body);
  // An empty property (a stylesheet not loaded yet) keeps the tone the canvas already uses.
  goldTones.hi = style.getPropertyValue('--gold-hi').trim() || goldTones.hi;
  goldTones.mid = style.getPropertyValue('--gold').trim() || goldTones.mid;
  goldTones.lo = style.getPropertyValue('--gold-lo').trim() || goldTones.lo;
}
