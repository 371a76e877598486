import { beforeAll, describe, expect, it } from 'vitest';
import { KEY, newTable, url, type Table } from './clients';

let t: Table;
beforeAll(async () => {
  t = await newTable();
});

const publicUrl = (path: string) => `${url()}/storage/v1/object/public/assets/${path}`;

describe('bucket assets', () => {
  it('stores a member upload and serves it publicly with its type and cache time', async () => {
    const bytes = new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' });
    const up = await t.player.client.storage.from('assets').upload(`${t.campaign}/pt-1.png`, bytes, { upsert: true, cacheControl: '31536000' });
    expect(up.error).toBeNull();
    expect(up.data!.fullPath).toBe(`assets/${t.campaign}/pt-1.png`);
    const res = await fetch(t.anon.storage.from('assets').getPublicUrl(`${t.campaign}/pt-1.png`).data.publicUrl);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(res.headers.get('cache-control')).toBe('max-age=31536000');
    expect(res.headers.get('x-content-type-options')).toBe('nosniff');
    expect(new Uint8Array(await res.arrayBuffer())).toEqual(new Uint8Array([137, 80, 78, 71]));
  });

  it('lets only the uploader or the GM replace an object, and only with upsert', async () => {
    const path = `${t.campaign}/map.json`;
    expect((await t.player.client.storage.from('assets').upload(path, '{"a":1}', { contentType: 'application/json' })).error).toBeNull();
    expect((await t.player.client.storage.from('assets').upload(path, '{"a":2}', { contentType: 'application/json' })).error).not.toBeNull();
    expect((await t.gm.client.storage.from('assets').upload(path, '{"a":3}', { contentType: 'application/json', upsert: true })).error).toBeNull();
    expect(await (await fetch(publicUrl(path))).json()).toEqual({ a: 3 });
  });

  it.each([
    ['a non-member', () => t.outsider.client, (c: string) => `${c}/x.png`],
    ['anon', () => t.anon, (c: string) => `${c}/x.png`],
    ['a bad key', () => t.player.client, (c: string) => `${c}/a b.png`],
    ['a dot-dot segment', () => t.player.client, (c: string) => `${c}/../x.png`],
  ])('refuses %s', async (_name, client, path) => {
    const res = await client().storage.from('assets').upload(path(t.campaign), 'x', { contentType: 'image/png', upsert: true });
    expect(res.error).not.toBeNull();
  });

  it('serves unknown types as downloads and refuses encoded traversal on read', async () => {
    await t.player.client.storage.from('assets').upload(`${t.campaign}/page.html`, '<script>1</script>', { contentType: 'text/html' });
    const res = await fetch(publicUrl(`${t.campaign}/page.html`));
    expect(res.headers.get('content-type')).toBe('application/octet-stream');
    expect(res.headers.get('content-disposition')).toBe('attachment');
    expect((await fetch(publicUrl(`${t.campaign}/..%2F..%2Fsigning-secret`))).status).toBe(404);
    const big = await fetch(`${url()}/storage/v1/object/assets/${t.campaign}/big.bin`, {
      method: 'POST', headers: { apikey: KEY, authorization: `Bearer ${t.player.token}`, 'content-type': 'application/octet-stream' },
      body: new Uint8Array(1024 * 1024 + 10) });
    expect(big.status).toBe(413);
  });
});
