// Bundles the vision harness and opens it in a blank page of the test browser.
import type { Page } from 'playwright-core';
import { rolldown } from 'rolldown';
import { newContext } from './fixture';

let code: Promise<string> | null = null;

function harnessCode(): Promise<string> {
  code ??= (async () => {
    const build = await rolldown({ input: 'web/e2e/visionHarness.ts', logLevel: 'silent' });
    const { output } = await build.generate({ format: 'iife' });
    await build.close();
    return output[0].code;
  })();
  return code;
}

export async function openVisionHarness(): Promise<Page> {
  const page = await (await newContext()).newPage();
  page.on('pageerror', (err) => console.error('[page error]', err.message));
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  await page.addScriptTag({ content: await harnessCode() });
  return page;
}
