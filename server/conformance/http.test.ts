import { existsSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import { KEY, newTable, url, waitFor, type Table } from './clients';
import { rawRequest } from './raw-http';

const dataDir = () => inject('dataDir');
const dist = () => join(dataDir(), '..', 'dist');
const PAGE = `<!doctype html><title>page</title>${'<p>Ouverture du grimoire…</p>'.repeat(40)}`;

let t: Table;
beforeAll(async () => {
  t = await newTable();
  writeFileSync(join(dist(), 'page.html'), PAGE);
  mkdirSync(join(dist(), 'assets'), { recursive: true });
  writeFileSync(join(dist(), 'assets', 'app-1a2b3c.js'), `console.log(${JSON.stringify('x'.repeat(2000))});`);
  for (const [name, target] of [['etc-link', '/etc'], ['secret.txt', join(dataDir(), 'signing-secret')]]) {
    if (!existsSync(join(dist(), name))) symlinkSync(target, join(dist(), name));
  }
});

const bucketFile = (key: string) => join(dataDir(), 'bucket', 'assets', t.campaign, key);
const publicPath = (key: string) => `/storage/v1/object/public/assets/${t.campaign}/${key}`;

async function upload(key: string, body: BodyInit, headers: Record<string, string>) {
  return fetch(`${url()}/storage/v1/object/assets/${t.campaign}/${key}`, {
    method: 'POST', body, headers: { apikey: KEY, authorization: `Bearer ${t.player.token}`, 'x-upsert': 'true', ...headers },
  });
}

const leftovers = () => readdirSync(join(dataDir(), 'bucket', 'assets', t.campaign)).filter((f) => f.startsWith('.upload-'));

describe('served paths stay inside their folders', () => {
  it.each([
    '//etc/passwd', '/%2fetc/passwd', '/../../../../etc/passwd', '/%2e%2e/%2e%2e/%2e%2e/etc/passwd',
    '/assets/..%2f..%2f..%2f..%2fetc/passwd', '/etc-link/passwd', '/secret.txt', '/%00index.html', '/..',
    '/storage/v1/object/public/assets/..%2f..%2fsigning-secret', '/storage/v1/object/public/assets//etc/passwd',
  ])('answers 404 to %s', async (path) => {
    const res = await rawRequest(url(), path);
    expect(res.status).toBe(404);
    expect(res.body.toString()).not.toMatch(/root:|[A-Za-z0-9+/]{40}/);
  });

  it('still serves the folder\'s own files through odd but harmless paths', async () => {
    for (const path of ['//page.html', '/./page.html', '/%2e/page.html', '/page.html?x=1'])
      expect((await rawRequest(url(), path)).body.toString()).toBe(PAGE);
  });

  it('does not follow a link planted in the bucket out of it', async () => {
    await upload('linked.png', new Blob(['x'], { type: 'image/png' }), {});
    rmSync(bucketFile('linked.png'));
    symlinkSync(join(dataDir(), 'signing-secret'), bucketFile('linked.png'));
    expect((await rawRequest(url(), publicPath('linked.png'))).status).toBe(404);
  });
});

describe('the built front end', () => {
  it.each([
    ['br, gzip', 'br'], ['gzip, deflate', 'gzip'], ['gzip;q=0, br', 'br'], ['br;q=0, gzip', 'gzip'], ['*', 'br'],
    ['identity', undefined], ['', undefined],
  ])('answers Accept-Encoding "%s" with %s', async (accept, encoding) => {
    const res = await rawRequest(url(), '/page.html', { headers: accept ? { 'accept-encoding': accept } : {} });
    expect(res.status).toBe(200);
    expect(res.headers['content-encoding']).toBe(encoding);
    expect(res.headers.vary).toBe('Accept-Encoding');
    expect(Number(res.headers['content-length'])).toBe(res.body.length);
    const plain = encoding === 'br' ? brotliDecompressSync(res.body) : encoding === 'gzip' ? gunzipSync(res.body) : res.body;
    expect(plain.toString()).toBe(PAGE);
  });

  it('revalidates pages with their ETag and keeps hashed assets immutable', async () => {
    for (const accept of ['br', 'gzip', '']) {
      const first = await rawRequest(url(), '/page.html', { headers: { 'accept-encoding': accept } });
      const etag = first.headers.etag as string;
      expect(first.headers['cache-control']).toBe('no-cache');
      expect(etag).toMatch(/^"[0-9a-f]+(-br|-gzip)?"$/);
      const again = await rawRequest(url(), '/page.html', { headers: { 'accept-encoding': accept, 'if-none-match': `"old", ${etag}` } });
      expect(again.status).toBe(304);
      expect(again.body.length).toBe(0);
      expect(again.headers.etag).toBe(etag);
      expect((await rawRequest(url(), '/page.html', { headers: { 'accept-encoding': accept, 'if-none-match': '"old"' } })).status).toBe(200);
    }
    const asset = await rawRequest(url(), '/assets/app-1a2b3c.js', { headers: { 'accept-encoding': 'br' } });
    expect(asset.headers['cache-control']).toBe('max-age=31536000, immutable');
    expect(asset.headers['content-encoding']).toBe('br');
  });

  it('serves a rebuilt file anew, with a new ETag', async () => {
    writeFileSync(join(dist(), 'changing.txt'), 'first');
    const a = await rawRequest(url(), '/changing.txt');
    writeFileSync(join(dist(), 'changing.txt'), 'second, longer');
    const b = await rawRequest(url(), '/changing.txt', { headers: { 'if-none-match': a.headers.etag as string } });
    expect(b.status).toBe(200);
    expect(b.body.toString()).toBe('second, longer');
  });
});

describe('ranges and HEAD', () => {
  const BYTES = Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 251));
  beforeAll(async () => {
    expect((await upload('loop.ogg', new Blob([BYTES], { type: 'audio/ogg' }), {})).status).toBe(200);
    writeFileSync(join(dist(), 'sound.ogg'), BYTES);
  });

  it.each([
    ['bytes=0-99', 206, 0, 99], ['bytes=900-', 206, 900, 999], ['bytes=-10', 206, 990, 999], ['bytes=990-5000', 206, 990, 999],
    ['bytes=1000-', 416], ['bytes=-0', 416], ['bytes=5-2', 200], ['bytes=0-1,5-6', 200], ['items=0-5', 200], ['bytes=x-', 200],
  ])('answers Range %s with %i', async (range, status, first?: number, last?: number) => {
    for (const path of [publicPath('loop.ogg'), '/sound.ogg']) {
      const res = await rawRequest(url(), path, { headers: { range, 'accept-encoding': 'br' } });
      expect(res.status, path).toBe(status);
      if (status === 206) {
        expect(res.headers['content-range']).toBe(`bytes ${first}-${last}/1000`);
        expect(res.body).toEqual(BYTES.subarray(first, last! + 1));
      } else if (status === 416) {
        expect(res.headers['content-range']).toBe('bytes */1000');
      } else {
        expect(res.body).toEqual(BYTES);
      }
    }
  });

  it('ignores a Range whose If-Range no longer matches', async () => {
    const res = await rawRequest(url(), publicPath('loop.ogg'), { headers: { range: 'bytes=0-9', 'if-range': '"stale"' } });
    expect(res.status).toBe(200);
    expect(res.body.length).toBe(1000);
  });

  it('gives HEAD the real length and no body', async () => {
    for (const path of [publicPath('loop.ogg'), '/sound.ogg', '/page.html']) {
      const res = await rawRequest(url(), path, { method: 'HEAD' });
      expect(res.status).toBe(200);
      expect(Number(res.headers['content-length'])).toBe(path === '/page.html' ? Buffer.byteLength(PAGE) : 1000);
      expect(res.body.length).toBe(0);
    }
  });
});

describe('uploads', () => {
  const form = (type: string) => {
    const b = '----tb';
    return {
      body: Buffer.from(`--${b}\r\nContent-Disposition: form-data; name="cacheControl"\r\n\r\n60\r\n` +
        `--${b}\r\nContent-Disposition: form-data; name=""; filename="blob"\r\nContent-Type: ${type}\r\n\r\nPNGDATA\r\n--${b}--\r\n`),
      type: `multipart/form-data; boundary=${b}`,
    };
  };

  it('keeps the part\'s content type, and refuses one that is not exactly a media type', async () => {
    const ok = form('image/png');
    expect((await upload('good.png', ok.body, { 'content-type': ok.type })).status).toBe(200);
    const served = await fetch(`${url()}${publicPath('good.png')}`);
    expect(served.headers.get('content-type')).toBe('image/png');
    expect(served.headers.get('cache-control')).toBe('max-age=60');
    for (const bad of ['image/png\rSet-Cookie: a=b', 'image/png\nSet-Cookie: a=b', 'image/png x', 'image']) {
      const f = form(bad);
      const res = await upload('bad.png', f.body, { 'content-type': f.type });
      expect(res.status, JSON.stringify(bad)).toBe(400);
    }
    expect(existsSync(bucketFile('bad.png'))).toBe(false);
    expect(leftovers()).toEqual([]);
  });

  it('refuses on the headers alone, before the body is sent', async () => {
    const res = await rawRequest(url(), `/storage/v1/object/assets/${t.campaign}/nokey.png`, {
      method: 'POST', headers: { 'content-type': 'image/png', expect: '100-continue', 'content-length': String(40 << 20) },
    });
    expect(res.status).toBe(401);
    const outsider = await rawRequest(url(), `/storage/v1/object/assets/${t.campaign}/x.png`, {
      method: 'POST',
      headers: { apikey: KEY, authorization: `Bearer ${t.outsider.token}`, 'content-type': 'image/png', expect: '100-continue',
        'content-length': String(40 << 20) },
    });
    expect(outsider.status).toBe(403);
  });

  it('leaves no temporary file after a refused, malformed or cut-off body', async () => {
    const big = await upload('big.bin', new Uint8Array(1024 * 1024 + 10), { 'content-type': 'application/octet-stream' });
    expect(big.status).toBe(413);
    expect(leftovers()).toEqual([]);
    const f = form('image/png');
    expect((await upload('cut.png', f.body.subarray(0, f.body.length - 12), { 'content-type': f.type })).status).toBe(400);
    expect(leftovers()).toEqual([]);
    await new Promise<void>((resolve) => {
      const { hostname, port } = new URL(url());
      const req = request({ host: hostname, port, method: 'POST',
        path: `/storage/v1/object/assets/${t.campaign}/aborted.bin`,
        headers: { apikey: KEY, authorization: `Bearer ${t.player.token}`, 'content-type': 'application/octet-stream',
          'content-length': '500000' } });
      req.on('error', () => undefined);
      req.write(Buffer.alloc(100_000));
      setTimeout(() => { req.destroy(); resolve(); }, 200);
    });
    await waitFor(() => (leftovers().length === 0 ? true : undefined));
    expect(existsSync(bucketFile('aborted.bin'))).toBe(false);
  });
});

describe('response headers', () => {
  it.each(['%0d%0aSet-Cookie:%20a=b', '%0aSet-Cookie:%20a=b', '%20evil', '\\@evil.test'])(
    'never lets a redirect address %s into the answer', async (tail) => {
      const res = await rawRequest(url(),
        `/auth/v1/verify?type=recovery&token=x&redirect_to=${encodeURIComponent(url())}/${tail}`);
      expect(res.status).toBe(302);
      expect(res.headers['set-cookie']).toBeUndefined();
      expect(res.headers.location).toMatch(new RegExp(`^${url()}#error=`));
    });
});
