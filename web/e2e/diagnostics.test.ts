// The diagnostics panel, the debug object and the update banner of the live site, on the page
// served from loopback (which counts as the live site: it is neither a file nor the shell's copy).
import { describe, expect, it } from 'vitest';
import { openPage, waitForBoard } from './fixture';

describe('diagnostics panel', () => {
  it('shows the timings with Ctrl+Shift+F and hides them again', async () => {
    const page = await openPage('/?local=1');
    await page.addInitScript(() => Object.assign(window, { __tbTest: {} }));
    await page.reload();
    await waitForBoard(page);
    expect(await page.locator('.diagpanel').count()).toBe(0);
    await page.keyboard.press('Control+Shift+F');
    const panel = page.locator('.diagpanel');
    expect(await panel.locator('b').first().textContent()).toBe('Diagnostic');
    expect(await panel.locator('.dg').textContent()).toMatch(/^\d+ img\/s · pire image \d+ ms · gels >100 ms : \d+Résolution ×\d\.\d\d · \d+ jetons · brouillard (oui|non) · local$/);
    await page.evaluate(() => (window as unknown as { __tbTest: { routines: { doSave(): void } } }).__tbTest.routines.doSave());
    await page.waitForFunction(() => [...document.querySelectorAll('.diagpanel tbody td:first-child')].some((td) => td.textContent === 'Enregistrement'), null, { timeout: 5000 });
    expect(await panel.locator('thead th').allTextContents()).toEqual(['Étape', 'fois', 'moyenne', 'pire']);
    await page.keyboard.press('Control+Shift+f');
    expect(await panel.isHidden()).toBe(true);
  });
});

describe('debug object', () => {
  it.each([
    { path: '/?local=1&debug=1', keys: 31 },
    { path: '/?local=1', keys: 0 },
  ])('$path has $keys keys', async ({ path, keys }) => {
    const page = await openPage(path);
    await waitForBoard(page);
    expect(await page.evaluate(() => Object.keys((window as unknown as { TB?: object }).TB ?? {}).length)).toBe(keys);
  });
});

describe('update banner', () => {
  it('offers a reload once the live index names a new bundle, when the page comes back', async () => {
    const page = await openPage('/?local=1');
    await waitForBoard(page);
    const checks: string[] = [];
    await page.route(/\/\?v=\d+$/, (route) => {
      checks.push(new URL(route.request().url()).search);
      return route.fulfill({ contentType: 'text/html', body: '<script type="module" crossorigin src="/assets/index-N0uveau.js"></script>' });
    });
    expect(await page.locator('.updbar').count()).toBe(0);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    const bar = page.locator('.updbar');
    await bar.waitFor();
    expect(await bar.getAttribute('role')).toBe('status');
    expect(await bar.locator('span').textContent()).toBe('Une nouvelle version de Mirecrest est disponible.');
    expect(await bar.locator('button').allTextContents()).toEqual(['Recharger', '×']);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await page.getByRole('button', { name: 'Plus tard' }).click();
    expect(await page.locator('.updbar').count()).toBe(0);
    expect(checks).toHaveLength(1);
  });
});
