// The static page: every handler binds to these ids, the stylesheet hides by these classes, and
// the router relies on every screen being hidden until it shows one.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const page = new DOMParser().parseFromString(readFileSync(resolve(__dirname, '../index.html'), 'utf8'), 'text/html');
const $ = (selector: string) => page.querySelector<HTMLElement>(selector);

/** Where each element stands among all the elements of the page. */
function positions(selectors: string[]): number[] {
  const all = [...page.querySelectorAll('*')];
  return selectors.map((s) => all.indexOf($(s)!));
}

const ascending = (list: number[]) => list.every((n, i) => n >= 0 && (i === 0 || n > list[i - 1]));

describe('head', () => {
  it.each([
    ['meta[name="viewport"]', 'content', 'width=device-width,initial-scale=1,viewport-fit=cover'],
    ['meta[name="description"]', 'content', 'Table virtuelle de jeu de rôle multijoueur : cartes, brouillard, fiches, dés et ambiance.'],
    ['meta[name="theme-color"]', 'content', '#0d0c0b'],
    ['link[rel="icon"]', 'href', '/logo-64.png'],
    ['link[rel="apple-touch-icon"]', 'href', '/apple-touch-icon.png'],
    ['meta[charset]', 'charset', 'utf-8'],
    ['html', 'lang', 'fr'],
  ])('%s has %s %s', (selector, attribute, value) => {
    expect($(selector)?.getAttribute(attribute)).toBe(value);
  });

  it('is titled Mirecrest and loads the bundle as a module', () => {
    expect(page.title).toBe('Mirecrest');
    expect($('script[type="module"]')).not.toBeNull();
  });
});

describe('body', () => {
  it('holds the boot screen, its script, the three screens and the overlays in document order', () => {
    const order = ['#appBoot', 'body > script', '#tableBoot', '#authScreen', '#authModal', '#lobbyScreen', '#app', '#portraitFile', '#showFile',
      '.cinebars', '#screenExit', '#sceneTrans', '#handout', '#gmSet', '#helpModal', '#confirmBox', '#cropWrap'];
    expect(ascending(positions(order))).toBe(true);
    expect($('#authModal')!.closest('#authScreen')).not.toBeNull();
  });

  it('hides every screen, the table and every dialog at load', () => {
    for (const id of ['appBoot', 'tableBoot', 'authScreen', 'authModal', 'lobbyScreen', 'app', 'screenExit', 'sceneTrans', 'handout', 'gmSet',
      'helpModal', 'confirmBox', 'cropWrap', 'toast', 'tokMenu', 'pvBadge', 'hint', 'sheetWin', 'sheetDock', 'mapEditor']) {
      expect($(`#${id}`)?.hasAttribute('hidden'), id).toBe(true);
    }
  });

  it('lays out the table region: chat, board with its widgets, side column, sheet and column controls', () => {
    const order = ['section.panel.chat', '#headFold', '#campTitle', '#sceneTitle', '#whoOn', '#inviteBtn', '#lobbyBtn', '#clearChat',
      '#helpBtn', '#sfxBtn', '#gmAway', '#syncState', '#feed', '#speaker', '#targetRow', '#chatInput', '#sendBtn', 'section.mapwrap',
      '#cv', '#modeExplore', '#modeCombat', '#combat', '#ptools', '#rtools', '#mapEditor', '#noteEdit', '#pvBadge', '#toast', '#tokMenu',
      '#prepBar', '#ambPanel', '#scenesPanel', '#vfxPanel', '#fogPanel', '#targetChip', '#camPanel', '#turnNote', '#hint', '#groupPop',
      '#formPop', '#macroPop', '#poolBox', '#diceBar', '#mapfile', '#backfile', '#importFile', '#sysImport', '#critFile', '#frameFile',
      '#soundfile', '#libfile', '#side', '#sheetWin', '#sheetDock', '#chatFold', '#chatUnread', '#chatSize', '#sideSize', '#sideFold'];
    expect(order.filter((s) => !$(`#app ${s}`))).toEqual([]);
    expect(ascending(positions(order))).toBe(true);
    expect($('section.mapwrap')!.getAttribute('aria-label')).toBe('Carte');
    expect($('#chatInput')!.getAttribute('maxlength')).toBe('500');
    expect($('#chatInput')!.getAttribute('placeholder')).toBe('Message, ou /r 1d20+5');
  });

  it('titles the effects panel, and its close button says what it does', () => {
    expect($('#vfxPanel h2')?.textContent).toBe('Effets visuels');
    expect($('#vfxClose')?.getAttribute('title')).toBe('Fermer');
    expect($('#vfxClose')?.textContent).toBe('×');
  });
});

describe('tool bars', () => {
  /** Each control of a bar: what identifies it, then its tooltip; separators as "|". */
  function bar(id: string): string[] {
    return [...$(`#${id}`)!.children].map((el) => {
      if (el.classList.contains('sep')) return '|';
      const key = el.id ? `#${el.id}` : el.hasAttribute('data-pt') ? `pt:${el.getAttribute('data-pt')}`
        : el.hasAttribute('data-layer') ? `layer:${el.getAttribute('data-layer')}` : el.hasAttribute('data-fold') ? 'fold' : el.tagName.toLowerCase();
      return `${key} ${el.getAttribute('title')}`;
    });
  }

  it('gives the game master his tools, top to bottom, with their tooltips', () => {
    expect($('#ptools')!.getAttribute('aria-label')).toBe('Outils du MJ');
    expect(bar('ptools').filter((x) => x !== '|')).toEqual([
      'fold Replier ces outils',
      'pt:select Sélection : déplacer les jetons, ouvrir les portes',
      'pt:ruler Règle : mesurer une distance',
      'pt:cone Gabarit en cône',
      'pt:circle Gabarit en sphère',
      'pt:line Gabarit en ligne',
      '#vfxBtn Effets visuels : sorts, souffles, projectiles…',
      'pt:draw Dessin à main levée',
      'pt:note Note secrète du MJ',
      'pt:erase Gomme : effacer un gabarit, un dessin ou une note',
      '#inkBtn Couleur des gabarits et dessins',
      '#clearMarks Effacer tous les gabarits et dessins',
      'layer:tok Calque des jetons : ce que voient et déplacent les joueurs',
      'layer:decor Calque du décor : objets posés sous les jetons, que les joueurs voient sans pouvoir les déplacer',
      'layer:gm Calque du MJ : invisible pour les joueurs (pièges, monstres en attente, notes)',
      '#undoBtn Annuler (Ctrl+Z)',
      '#redoBtn Rétablir (Ctrl+Y)',
    ]);
    expect($('#inkBtn #inkSw')).not.toBeNull();
    for (const layer of page.querySelectorAll('[data-layer]')) expect(layer.className).toBe('tb layerbtn gmonly');
  });

  it('gives the map its settings, top to bottom, with their tooltips', () => {
    expect($('#rtools')!.getAttribute('aria-label')).toBe('Réglages de la carte');
    expect(bar('rtools').filter((x) => x !== '|')).toEqual([
      'fold Replier ces outils',
      'label Ajouter une carte au plateau',
      '#editBtn Éditer la carte : murs, portes, lumières',
      '#gridBtn Grille et aimantation des jetons',
      '#lightBtn Éclairage dynamique',
      '#fogBtn Brouillard de guerre',
      '#viewBtn Voir la carte comme les joueurs',
      '#scenesBtn Scènes : préparer et changer de lieu',
      '#setBtn Paramètres de la table',
      '#soundBtn Ambiance : météo, sons et musiques',
      '#showBtn Montrer une image à toute la table',
      '#screenBtn Mode écran de table : la carte seule, en plein écran (Échap pour quitter)',
      '#camBtn Caméra cinématique : guider la vue des joueurs',
      '#centerBtn Recentrer la carte',
    ]);
    expect($('#rtools label')!.getAttribute('for')).toBe('mapfile');
    expect([...page.querySelectorAll('#rtools .gmonly')].map((el) => el.id)).toEqual(['showBtn', 'camBtn']);
  });

  it('splits the groups with separators, never two in a row nor at an end', () => {
    for (const id of ['ptools', 'rtools']) {
      const items = bar(id).join('\n');
      expect(items).toContain('|');
      expect(items).not.toMatch(/\|\n\||\|$/);
    }
  });
});
