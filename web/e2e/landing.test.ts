// The landing page's toys on the built page: the veil that the scroll and the sigil open, the
// embers, and the d20 corner; with reduced motion the embers stay away and the loop rests.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage } from './fixture';

const veilOpen = (page: Page) => page.evaluate(() => Number(getComputedStyle(document.querySelector('#lbox')!).getPropertyValue('--open')));
const embersLit = (page: Page) =>
  page.evaluate(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('#embers')!;
    const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) return true;
    return false;
  });

describe('the landing page', () => {
  it('offers no download of the application where the build names no installer', async () => {
    const page = await openPage('/');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    for (const link of ['.ldlnav', '.ldlbig']) expect(await page.locator(link).isVisible()).toBe(false);
  });

  it('opens the veil as the page scrolls and closes it back to rest, with embers rising', async () => {
    const page = await openPage('/');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await expect.poll(() => veilOpen(page)).toBeGreaterThan(0.2);
    await page.locator('#authScreen').evaluate((el) => el.scrollTo(0, 400));
    await expect.poll(() => veilOpen(page)).toBeGreaterThan(0.99);
    expect(await page.locator('#ltop').getAttribute('class')).toContain('scrolled');
    await expect.poll(() => embersLit(page)).toBe(true);
    await page.locator('#authScreen').evaluate((el) => el.scrollTo(0, 0));
    await expect.poll(() => veilOpen(page)).toBeLessThan(0.26);
  });

  it('rolls the d20: once the faces stop, a number and its verdict', async () => {
    const page = await openPage('/');
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await page.click('#ld20');
    await expect.poll(() => page.locator('#ldres').textContent(), { timeout: 3000 }).not.toBe('\u00a0');
    const [face, line, cls] = await Promise.all([
      page.locator('#ld20n').textContent(),
      page.locator('#ldres').textContent(),
      page.locator('#ldres').getAttribute('class'),
    ]);
    const n = Number(face);
    if (n === 20) expect(cls).toContain('crit');
    else if (n === 1) expect(cls).toContain('fumble');
    else expect(line).toMatch(new RegExp(`^${n} · `));
  });

  it('draws no ember and lets the loop rest with reduced motion', async () => {
    const page = await openPage('/', { reducedMotion: 'reduce' });
    await page.waitForSelector('#authScreen', { state: 'visible' });
    await page.click('#lbox');
    await expect.poll(() => veilOpen(page)).toBeGreaterThan(0.2);
    await page.waitForTimeout(2000);
    expect(await embersLit(page)).toBe(false);
    const settled = await veilOpen(page);
    await page.waitForTimeout(300);
    expect(await veilOpen(page)).toBe(settled);
  });
});
