// Load tool (not a test): how long a small GET, a small write and a channel join wait while the server
// deals with slow or hostile clients. The cases run one after another, each for --seconds with the probes
// running throughout:
//   ping       one anonymous websocket that never reads, sending empty pings as fast as it can
//   bodies     64 anonymous requests announcing a 16 MiB body and sending a byte of it every 3 s
//   slowloris  --slowloris partial request heads from one address, one more header line every 2 s
//   query      4 clients looping a nested embed read over --rows chat lines, each up to the time limit
//   signins    --signins sign-in loops (password hashing) and --downloads loops of a --size-mb bucket file
// The hostile clients come from loopback addresses of their own (127.0.0.2 to 127.0.0.5), the probes,
// sign-ins and downloads from 127.0.0.1, as a stranger and a table's players would. Each case prints the
// probes' p50/p99 beside the goals, and the server's RSS (with --pid) before, at most during, and after.
// The run signs up 1 + --signins accounts from 127.0.0.1: start the server with a sign-up limit above
// that (--signup-limit 1000), and with `ulimit -n 20000` for both processes (slowloris holds thousands
// of sockets).
//   node server/bench/contention.mjs --url http://127.0.0.1:8080 --pid <server pid>
//     [--cases ping,bodies,slowloris,query,signins] [--seconds 10] [--signins 16] [--downloads 4]
//     [--size-mb 40] [--slowloris 2000] [--rows 5000] [--rss-max-mb 4096]
// A case whose RSS passes --rss-max-mb is stopped early. The server must accept uploads of --size-mb
// (--upload-max, 50 MB by default). A short run that only shows the tool still works (15 to 25 s):
//   --seconds 1 --signins 2 --downloads 1 --size-mb 1 --slowloris 200 --rows 200
import { cpus, loadavg } from 'node:os';
import { readFileSync } from 'node:fs';
import { Worker } from 'node:worker_threads';
import WebSocket from 'ws';

const PROBE_EVERY_MS = 50;
const PROBE_TIMEOUT_MS = 10_000;
const RSS_EVERY_MS = 100;
const READY_WAIT_MS = 15_000;
const SETTLE_MS = 2000;
const PASSWORD = 'contention-pass';
const GOALS = { get: 50, join: 100 };
const RESERVED_BODIES = 64;
const ROWS_PER_INSERT = 500;
// Each chat line with its campaign and every chat line of that campaign: rows² of work, which the time
// limit ends (3 s over 5,000 lines).
const LONG_QUERY = 'select=id,campaigns(id,messages(id))';
const CASES = {
  ping: { title: 'ping flood', load: 'pingFlood', from: '127.0.0.2' },
  bodies: { title: 'reserved bodies', load: 'reservedBodies', from: '127.0.0.3' },
  slowloris: { title: 'slowloris', load: 'slowloris', from: '127.0.0.4' },
  query: { title: 'long query', load: 'longQuery', from: '127.0.0.5' },
  signins: { title: 'sign-ins', load: 'downloads' },
};
// Bounds that keep the tool a local measurement, never a flood.
const MAX_SECONDS = 60;
const MAX_SIGNINS = 64;
const MAX_DOWNLOADS = 16;
const MAX_SIZE_MB = 200;
// Slowloris may pass the server's default connection cap (16,384), to show what happens there.
const MAX_SLOWLORIS = 17_000;
const MAX_ROWS = 20_000;

function parseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

// A null (a probe that failed) counts as slower than any time, and comes out as null.
const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => (a ?? Infinity) - (b ?? Infinity));
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const summary = (values) => `n=${values.length} p50=${percentile(values, 50).toFixed(1)} ms p99=${percentile(values, 99).toFixed(1)} ms max=${Math.max(...values).toFixed(1)} ms`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function rssMiB(pid) {
  if (!pid) return null;
  try {
    return Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;
  } catch {
    return null;
  }
}

// The server's RSS every RSS_EVERY_MS from now until `stop()`, which gives the largest seen.
function watchRss(pid, limitMiB) {
  let max = rssMiB(pid);
  let over = false;
  const timer = setInterval(() => {
    const now = rssMiB(pid);
    if (now === null) return;
    max = Math.max(max ?? 0, now);
    if (now > limitMiB) over = true;
  }, RSS_EVERY_MS);
  return { get over() { return over; }, stop: () => { clearInterval(timer); return max; } };
}

// A load of loads.mjs on its own thread: started at once, ready when its sockets are in place.
function startLoad(load, options) {
  const worker = new Worker(new URL('./loads.mjs', import.meta.url), { workerData: { load, options } });
  const ready = new Promise((resolve) => {
    worker.on('message', (m) => { if (m.type === 'ready') resolve(true); });
    setTimeout(() => resolve(false), READY_WAIT_MS).unref();
  });
  const done = new Promise((resolve, reject) => {
    worker.on('message', (m) => { if (m.type === 'done') resolve(m.details); });
    worker.once('error', reject);
  });
  return {
    ready,
    stop: async () => {
      worker.postMessage('stop');
      const details = await done;
      await worker.terminate();
      return details;
    },
  };
}

// Joins (then leaves) a campaign's channel on one socket, opened again if the server closed it; a join
// that fails or takes longer than PROBE_TIMEOUT_MS gives null.
function channelProbe(wsUrl, topic, token) {
  let ws = null;
  let ref = 0;
  const waiting = new Map();
  const open = () => new Promise((resolve, reject) => {
    ws = new WebSocket(wsUrl, { perMessageDeflate: false, handshakeTimeout: PROBE_TIMEOUT_MS });
    ws.once('open', resolve);
    ws.once('error', reject);
    ws.on('error', () => {});
    ws.on('close', () => {
      for (const answer of waiting.values()) answer(null);
      waiting.clear();
    });
    ws.on('message', (buf, binary) => {
      if (binary) return;
      const [, r, , event, payload] = JSON.parse(buf.toString());
      if (event === 'phx_reply' && waiting.has(r)) {
        waiting.get(r)(payload);
        waiting.delete(r);
      }
    });
  });
  const send = (event, payload) => new Promise((resolve) => {
    const r = String(++ref);
    const timer = setTimeout(() => {
      waiting.delete(r);
      resolve(null);
    }, PROBE_TIMEOUT_MS);
    waiting.set(r, (reply) => {
      clearTimeout(timer);
      resolve(reply);
    });
    ws.send(JSON.stringify([r, r, topic, event, payload]));
  });
  return {
    async join() {
      try {
        if (ws?.readyState !== WebSocket.OPEN) await open();
      } catch {
        return null;
      }
      const t0 = performance.now();
      const reply = await send('phx_join', { config: { broadcast: { self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: true }, access_token: token });
      const took = performance.now() - t0;
      if (reply?.status !== 'ok') return null;
      await send('phx_leave', {});
      return took;
    },
    close: () => ws?.close(),
  };
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const BASE = args.url ?? 'http://127.0.0.1:8080';
  const url = new URL(BASE);
  if (!['127.0.0.1', 'localhost'].includes(url.hostname)) throw new Error('the load tool only runs against 127.0.0.1');
  const HOST = '127.0.0.1';
  const PORT = Number(url.port || 80);
  const KEY = args.key ?? 'sb_publishable_tessarine_local';
  const SECONDS = Math.min(MAX_SECONDS, Number(args.seconds ?? 10));
  const SIGNINS = Math.min(MAX_SIGNINS, Number(args.signins ?? 16));
  const DOWNLOADS = Math.min(MAX_DOWNLOADS, Number(args.downloads ?? 4));
  const SIZE = Math.min(MAX_SIZE_MB, Number(args['size-mb'] ?? 40)) * 1024 * 1024;
  const SLOWLORIS = Math.min(MAX_SLOWLORIS, Number(args.slowloris ?? 2000));
  const ROWS = Math.min(MAX_ROWS, Number(args.rows ?? 5000));
  const RSS_MAX_MIB = Number(args['rss-max-mb'] ?? 4096);
  const PID = args.pid;
  const chosen = !args.cases || args.cases === 'all' ? Object.keys(CASES) : args.cases.split(',');
  for (const name of chosen) if (!CASES[name]) throw new Error(`unknown case ${name}: choose among ${Object.keys(CASES).join(', ')}`);

  const api = async (path, token, init = {}) => {
    const res = await fetch(BASE + path, { ...init, headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
    const text = await res.text();
    if (res.status === 429 && path.startsWith('/auth/v1/signup')) throw new Error(`sign-up throttled: start the server with --signup-limit 1000 (${text})`);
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
  if (chosen.includes('signins')) for (let i = 0; i < SIGNINS; i++) players.push(await signUp(i));
  const [campaign] = await api('/rest/v1/campaigns?select=id', gm.token, { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify({ name: 'Contention' }) });
  if (chosen.includes('signins')) {
    const up = await fetch(`${BASE}/storage/v1/object/assets/${campaign.id}/big.bin`, {
      method: 'POST', body: new Uint8Array(SIZE),
      headers: { apikey: KEY, authorization: `Bearer ${gm.token}`, 'content-type': 'application/octet-stream', 'x-upsert': 'true' },
    });
    if (!up.ok) throw new Error(`upload: ${up.status} ${await up.text()}`);
  }
  if (chosen.includes('query')) {
    for (let done = 0; done < ROWS; done += ROWS_PER_INSERT) {
      const lines = Array.from({ length: Math.min(ROWS_PER_INSERT, ROWS - done) }, (_, i) => ({ campaign: campaign.id, data: { text: `ligne ${done + i}` } }));
      await api('/rest/v1/messages', gm.token, { method: 'POST', body: JSON.stringify(lines) });
    }
  }

  // Probes: a small REST read, a small write that matches no row (a request with a body), and a join
  // (then leave) of the campaign's channel. Each gives its time, or null when refused or slower than
  // PROBE_TIMEOUT_MS.
  const timed = async (path, init) => {
    const t0 = performance.now();
    try {
      const res = await fetch(BASE + path, { ...init, signal: AbortSignal.timeout(PROBE_TIMEOUT_MS), headers: { apikey: KEY, authorization: `Bearer ${gm.token}`, 'content-type': 'application/json' } });
      await res.arrayBuffer();
      return res.ok ? performance.now() - t0 : null;
    } catch {
      return null;
    }
  };
  const smallGet = () => timed(`/rest/v1/campaigns?select=id&id=eq.${campaign.id}`);
  const smallWrite = () => timed('/rest/v1/campaigns?id=eq.none', { method: 'PATCH', body: JSON.stringify({ name: 'Contention' }) });
  const channel = channelProbe(BASE.replace(/^http/, 'ws') + `/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`, `realtime:camp:${campaign.id}`, gm.token);

  const probe = async (ms, stopEarly = () => false) => {
    const result = { get: [], write: [], join: [] };
    const end = performance.now() + ms;
    while (performance.now() < end && !stopEarly()) {
      const times = await Promise.all([smallGet(), smallWrite(), channel.join()]);
      ['get', 'write', 'join'].forEach((what, i) => result[what].push(times[i]));
      await sleep(PROBE_EVERY_MS);
    }
    return result;
  };

  // The sign-in loops run on this thread: they only wait for the server.
  const signIns = () => {
    let running = true;
    const times = [];
    let refused = 0;
    const loop = async ({ email }) => {
      while (running) {
        const t0 = performance.now();
        const res = await fetch(`${BASE}/auth/v1/token?grant_type=password`, { method: 'POST', headers: { apikey: KEY, authorization: `Bearer ${KEY}`, 'content-type': 'application/json' }, body: JSON.stringify({ email, password: PASSWORD }) });
        await res.text();
        // A throttled sign-in (429) is counted apart: it took no hashing.
        if (res.status === 429) {
          refused++;
          await sleep(100);
        } else {
          times.push(performance.now() - t0);
        }
      }
    };
    const loops = players.map(loop);
    return async () => {
      running = false;
      await Promise.all(loops);
      return { times, refused };
    };
  };

  const optionsOf = (name) => {
    const from = CASES[name].from;
    switch (name) {
      case 'ping': return { host: HOST, port: PORT, from, key: KEY };
      case 'bodies': return { host: HOST, port: PORT, from, key: KEY, sockets: RESERVED_BODIES };
      case 'slowloris': return { host: HOST, port: PORT, from, sockets: SLOWLORIS };
      case 'query': return { host: HOST, port: PORT, from, key: KEY, token: gm.token, path: `/rest/v1/messages?${LONG_QUERY}&campaign=eq.${campaign.id}` };
      default: return { url: `${BASE}/storage/v1/object/public/assets/${campaign.id}/big.bin`, count: DOWNLOADS };
    }
  };
  const detailOf = (name, d) => {
    const answers = (tally) => Object.entries(tally).map(([status, n]) => `${n}×${status}`).join(', ') || 'none';
    switch (name) {
      case 'ping': return `${d.connections} connection(s), ${d.pingsWritten.toLocaleString('en')} pings written, closed by the server ${d.closedByServer} time(s)${d.firstCloseMs === null ? '' : ` (first after ${d.firstCloseMs} ms)`}, upgrades refused ${d.refused}`;
      case 'bodies':
      case 'slowloris': return `${d.sockets} sockets wanted, at most ${d.maxOpen} open at once, ${d.opened} opened, ${d.closedByServer} closed by the server, ${d.refused} connects refused, answers: ${answers(d.answers)}`;
      case 'query': return `${d.clients} clients, answers: ${answers(d.answers)}, answer time ${d.times.length ? summary(d.times) : 'none'}`;
      default: return `sign-in ${d.signins.times.length ? summary(d.signins.times) : 'none'}${d.signins.refused ? `, ${d.signins.refused} throttled (429)` : ''}; downloads ${(d.bytes / 1048576 / d.seconds).toFixed(0)} MB/s over ${d.loops} loops of ${(SIZE / 1048576).toFixed(0)} MB`;
    }
  };

  const rows = [];
  const rssBefore = rssMiB(PID);
  const idle = await probe(Math.min(3000, SECONDS * 1000));
  rows.push({ title: 'idle', probes: idle, rss: [rssBefore, null, rssMiB(PID)], load: loadavg()[0] });
  const details = [];
  for (const name of chosen) {
    const before = rssMiB(PID);
    const rss = watchRss(PID, RSS_MAX_MIB);
    const load = startLoad(CASES[name].load, optionsOf(name));
    const stopSignIns = name === 'signins' ? signIns() : null;
    const ready = await load.ready;
    if (name === 'signins') await sleep(500);
    const probes = await probe(SECONDS * 1000, () => rss.over);
    const loadAverage = loadavg()[0];
    const done = await load.stop();
    if (stopSignIns) done.signins = await stopSignIns();
    const max = rss.stop();
    await sleep(Math.min(SETTLE_MS, SECONDS * 500));
    rows.push({ title: CASES[name].title, probes, rss: [before, max, rssMiB(PID)], load: loadAverage });
    details.push(`${CASES[name].title}: ${ready ? '' : 'never ready; '}${rss.over ? `stopped early, RSS passed ${RSS_MAX_MIB} MiB; ` : ''}${detailOf(name, done)}`);
  }
  channel.close();

  const ms = (v) => (v === null ? 'fail' : v.toFixed(1));
  const cell = (values, goal) => {
    if (!values.length) return 'none';
    const p99 = percentile(values, 99);
    return `${ms(percentile(values, 50))} / ${ms(p99)}${goal === undefined ? '' : p99 !== null && p99 <= goal ? ' ok' : ' MISSED'}`;
  };
  const failures = ({ get, write, join }) => [get, join, write].map((v) => v.filter((t) => t === null).length).join('/');
  const mib = (v) => (v === null || v === undefined ? '-' : v.toFixed(0));
  console.log(`contention: ${SECONDS} s per case, probes every ${PROBE_EVERY_MS} ms; goals: small GET p99 ≤ ${GOALS.get} ms, channel join p99 ≤ ${GOALS.join} ms`);
  // Failed: probes refused or slower than PROBE_TIMEOUT_MS, out of the rounds, each round one of each probe.
  const header = ['case', 'small GET p50/p99 ms', 'channel join p50/p99 ms', 'small write p50/p99 ms', 'rounds', 'failed G/J/W', 'RSS before/max/after MiB', 'load avg'];
  const widths = [16, 22, 24, 23, 6, 12, 25, 8];
  const line = (cells) => cells.map((c, i) => String(c).padEnd(widths[i])).join(' ').trimEnd();
  console.log(line(header));
  for (const r of rows) {
    console.log(line([r.title, cell(r.probes.get, GOALS.get), cell(r.probes.join, GOALS.join), cell(r.probes.write), r.probes.get.length, failures(r.probes),
      r.rss.map(mib).join(' / '), `${r.load.toFixed(1)}/${cpus().length}`]));
  }
  for (const d of details) console.log(d);
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
