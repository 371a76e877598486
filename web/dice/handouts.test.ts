import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { imageStore } from '../maps/imageStore';
import { closeHandout, handoutTitle, loadHandoutThumbs, showHandout } from './handouts';

const PICTURE = 'data:image/png;base64,iVBORw0KGgo=';

describe('handoutTitle', () => {
  it.each([
    { file: 'carte_du-donjon final.png', title: 'carte du donjon final' },
    { file: 'archive.tar.gz', title: 'archive.tar' },
    { file: '__--.png', title: '' },
    { file: `${'a'.repeat(70)}.jpg`, title: 'a'.repeat(60) },
    { file: 'sans extension', title: 'sans extension' },
  ])('$file → "$title"', ({ file, title }) => {
    expect(handoutTitle(file)).toBe(title);
  });
});

describe('handout viewer and thumbnails', () => {
  const stored: Record<string, unknown> = { showabc: PICTURE, showjs: 'javascript:alert(1)' };
  let get: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    get = vi.spyOn(imageStore, 'get').mockImplementation(async (key: string) => stored[key] ?? null);
    document.body.innerHTML =
      '<div id="feed"></div><div id="handout" hidden><img id="hoImg" alt=""><div id="hoTitle"></div><div id="hoBy"></div></div>';
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('opens on a stored picture and says who shows it', async () => {
    await showHandout({ key: 'showabc', title: 'Carte', sp: null });
    expect(document.querySelector<HTMLElement>('#handout')!.hidden).toBe(false);
    expect(document.querySelector<HTMLImageElement>('#hoImg')!.getAttribute('src')).toBe(PICTURE);
    expect(document.querySelector('#hoBy')!.textContent).toBe('Le maître du jeu montre à la table');
    closeHandout();
    expect(document.querySelector<HTMLElement>('#handout')!.hidden).toBe(true);
    expect(document.querySelector('#hoImg')!.hasAttribute('src')).toBe(false);
    await showHandout({ key: 'showabc', title: '', sp: { name: 'Ayla' } });
    expect(document.querySelector<HTMLImageElement>('#hoImg')!.alt).toBe('Image montrée par le maître du jeu');
    expect(document.querySelector('#hoBy')!.textContent).toBe('Ayla montre à la table');
  });

  it.each([
    { what: 'a missing picture', key: 'showgone', looked: true },
    { what: 'a stored value that is no picture', key: 'showjs', looked: true },
    { what: 'a key that is not an asset key', key: '../../etc/passwd', looked: false },
  ])('neither opens nor fills a thumbnail for $what', async ({ key, looked }) => {
    await showHandout({ key, title: 'x' });
    expect(document.querySelector<HTMLElement>('#handout')!.hidden).toBe(true);
    const feed = document.querySelector('#feed')!;
    feed.innerHTML = `<button class="hthumb" data-hkey="${key}"><img></button>`;
    loadHandoutThumbs(feed);
    await vi.waitFor(() => expect(feed.querySelector('.hthumb')!.classList.contains('missing')).toBe(true));
    expect(feed.querySelector('img')!.hasAttribute('src')).toBe(false);
    expect(get).toHaveBeenCalledTimes(looked ? 2 : 0);
  });

  it('fills only the thumbnails that have no picture yet', async () => {
    const feed = document.querySelector('#feed')!;
    feed.innerHTML = '<button class="hthumb" data-hkey="showabc"><img></button><button class="hthumb" data-hkey="showabc"><img src="data:image/png;base64,AA"></button>';
    loadHandoutThumbs(feed);
    await vi.waitFor(() => expect(feed.querySelector('img')!.getAttribute('src')).toBe(PICTURE));
    expect(get).toHaveBeenCalledOnce();
  });
});
