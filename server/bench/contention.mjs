// Load tool (not a test): how long a small GET and a channel join wait while the server is busy with
// slow work, that is 16 sign-ins (password hashing) and 4 downloads of a large bucket file in a loop.
// Prints p50/p99 for each probe, with the same probes on an idle server first for comparison.
//   node server/bench/contention.mjs --url http://127.0.0.1:8080 [--seconds 10] [--signins 16]
//     [--downloads 4] [--size-mb 40]
// The server must accept uploads of that size (--upload-max, 50 MB by default).
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import WebSocket from 'ws';

const PROBE_EVERY_MS = 50;
const PASSWORD = 'contention-pass';
// Bounds that keep the tool a local measurement, never a flood.
const MAX_SECONDS = 60;
const MAX_SIGNINS = 64;
const MAX_DOWNLOADS = 16;
const MAX_SIZE_MB = 200;

function parseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const summary = (values) => `n=${values.length} p50=${percentile(values, 50).toFixed(1)} ms p99=${percentile(values, 99).toFixed(1)} ms max=${Math.max(...values).toFixed(1)} ms`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The downloads run on their own thread: read at full speed, they would otherwise delay this tool's own
// probes and show up as server latency.
function runDownloads() {
  const { url, count } = workerData;
  let running = true;
  let bytes = 0;
  parentPort.on('message', () => { running = false; });
  const loop = async () => {
    while (running) {
      const res = await fetch(url);
      for await (const chunk of res.body) bytes += chunk.length;
    }
  };
  Promise.all(Array.from({ length: count }, loop)).then(() => parentPort.postMessage(bytes));
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const BASE = args.url ?? 'http://127.0.0.1:8080';
  if (!['127.0.0.1', 'localhost'].includes(new URL(BASE).hostname)) throw new Error('the load tool only runs against 127.0.0.1');
  const KEY = args.key ?? 'sb_publishable_tessarine_local';
  const SECONDS = Math.min(MAX_SECONDS, Number(args.seconds ?? 10));
  const SIGNINS = Math.min(MAX_SIGNINS, Number(args.signins ?? 16));
  const DOWNLOADS = Math.min(MAX_DOWNLOADS, Number(args.downloads ?? 4));
  const SIZE = Math.min(MAX_SIZE_MB, Number(args['size-mb'] ?? 40)) * 1024 * 1024;

  const api = async (path, token, init = {}) => {
    const res = await fetch(BASE + path, { ...init, headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
    const text = await res.text();
    if (!res.ok) throw new Error(`${path}: ${res.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  const stamp = `${Date.now()}-${process.pid}`;
  const signUp = async (i) => {
    const email = `contention${stamp}-${i}@example.test`;
    const s = await api('/auth/v1/signup', KEY, { method: 'POST', body: JSON.stringify({ email, password: PASSWORD }) });
    return { email, token: s.access_token };
  };
  const gm = await signUp('gm');
  const players = [];
  for (let i = 0; i < SIGNINS; i++) players.push(await signUp(i));
  const [campaign] = await api('/rest/v1/campaigns?select=id', gm.token, { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify({ name: 'Contention' }) });
  const up = await fetch(`${BASE}/storage/v1/object/assets/${campaign.id}/big.bin`, {
    method: 'POST', body: new Uint8Array(SIZE),
    headers: { apikey: KEY, authorization: `Bearer ${gm.token}`, 'content-type': 'application/octet-stream', 'x-upsert': 'true' },
  });
  if (!up.ok) throw new Error(`upload: ${up.status} ${await up.text()}`);

  // Probes: a small REST read, and a join (then leave) of the campaign's channel on one open socket.
  const smallGet = async () => {
    const t0 = performance.now();
    await api(`/rest/v1/campaigns?select=id&id=eq.${campaign.id}`, gm.token);
    return performance.now() - t0;
  };
  const ws = new WebSocket(BASE.replace(/^http/, 'ws') + `/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`, { perMessageDeflate: false });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  const waiting = new Map();
  ws.on('message', (buf, binary) => {
    if (binary) return;
    const [, ref, , event, payload] = JSON.parse(buf.toString());
    if (event === 'phx_reply' && waiting.has(ref)) {
      waiting.get(ref)(payload);
      waiting.delete(ref);
    }
  });
  let ref = 0;
  const send = (topic, event, payload) => new Promise((resolve) => {
    const r = String(++ref);
    waiting.set(r, resolve);
    ws.send(JSON.stringify([r, r, topic, event, payload]));
  });
  const topic = `realtime:camp:${campaign.id}`;
  const join = async () => {
    const t0 = performance.now();
    const reply = await send(topic, 'phx_join', { config: { broadcast: { self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: true }, access_token: gm.token });
    const took = performance.now() - t0;
    if (reply.status !== 'ok') throw new Error(`join refused: ${JSON.stringify(reply)}`);
    await send(topic, 'phx_leave', {});
    return took;
  };

  const probe = async (ms) => {
    const gets = [];
    const joins = [];
    const end = performance.now() + ms;
    while (performance.now() < end) {
      const [g, j] = await Promise.all([smallGet(), join()]);
      gets.push(g);
      joins.push(j);
      await sleep(PROBE_EVERY_MS);
    }
    return { gets, joins };
  };

  const idle = await probe(Math.min(3000, SECONDS * 1000));

  let running = true;
  const signinTimes = [];
  let signinRefused = 0;
  const signinLoop = async ({ email }) => {
    while (running) {
      const t0 = performance.now();
      const res = await fetch(`${BASE}/auth/v1/token?grant_type=password`, { method: 'POST', headers: { apikey: KEY, authorization: `Bearer ${KEY}`, 'content-type': 'application/json' }, body: JSON.stringify({ email, password: PASSWORD }) });
      await res.text();
      // A throttled sign-in (429) is counted apart: it took no hashing.
      if (res.status === 429) {
        signinRefused++;
        await sleep(100);
      } else {
        signinTimes.push(performance.now() - t0);
      }
    }
  };
  const downloads = new Worker(new URL(import.meta.url), {
    workerData: { url: `${BASE}/storage/v1/object/public/assets/${campaign.id}/big.bin`, count: DOWNLOADS },
  });
  const downloaded = new Promise((resolve) => downloads.once('message', resolve));
  const signins = players.map(signinLoop);
  await sleep(500);
  const t0 = performance.now();
  const busy = await probe(SECONDS * 1000);
  const loadSeconds = (performance.now() - t0) / 1000;
  running = false;
  downloads.postMessage('stop');
  const [bytes] = await Promise.all([downloaded, ...signins]);
  await downloads.terminate();
  ws.close();

  console.log(`contention: ${SIGNINS} sign-in loops, ${DOWNLOADS} download loops of ${(SIZE / 1048576).toFixed(0)} MB, ${SECONDS} s`);
  console.log(`idle   small GET   ${summary(idle.gets)}`);
  console.log(`idle   channel join ${summary(idle.joins)}`);
  console.log(`loaded small GET   ${summary(busy.gets)}`);
  console.log(`loaded channel join ${summary(busy.joins)}`);
  console.log(`loaded sign-in     ${signinTimes.length ? summary(signinTimes) : 'none'}${signinRefused ? `, ${signinRefused} throttled (429)` : ''}`);
  console.log(`loaded downloads   ${(bytes / 1048576 / loadSeconds).toFixed(0)} MB/s`);
}

if (isMainThread) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  runDownloads();
}
