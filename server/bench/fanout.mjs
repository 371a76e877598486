// Load tool (not a test): realtime fan-out of token drags, plus select/insert request rates.
// Campaigns of six participants each send an `mv` every 50 ms; every receiver measures delivery latency,
// and the moves sent while measuring are counted against their deliveries, so that a lost one shows.
// The sockets are spread over worker threads so that the load tool is not the bottleneck; the
// connection count rises in steps, each measured on its own. `--movers` is the number of participants
// of each campaign who drag (6 by default); a fraction spreads the drags evenly, so that `--movers 0.7`
// has 7 campaigns in 10 with one dragger, which holds 10,000 connections at about 117,000 deliveries/s.
// Run the server with the same raised descriptor limit, and with per-address caps as high as the global
// ones: every socket comes from 127.0.0.1 and stands for a client of its own.
//   ulimit -n 20000; build/server/tessarine-server --max-connections-per-address 20000 \
//     --buffer-per-address 1073741824 &
//   node server/bench/fanout.mjs --url http://127.0.0.1:8080 --steps 1002,5004,10002 \
//     --seconds 8 --workers 6 [--movers 0.7] --pid <server pid>
import { cpus, loadavg } from 'node:os';
import { readFileSync } from 'node:fs';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import WebSocket from 'ws';

const PARTICIPANTS = 6;
const MOVE_EVERY_MS = 50;
const WARM_UP_MS = 1000;
// After a step, deliveries of its last moves are still awaited this long before any is called lost.
const DRAIN_MS = 3000;
// As the real client does, so that the server does not drop listeners that never send.
const HEARTBEAT_EVERY_MS = 25_000;
// Latency histogram: 10 µs buckets up to 2 s, then one overflow bucket.
const BUCKET_MS = 0.01;
const BUCKETS = 200_000;
// Bounds that keep the tool a local measurement, never a flood.
const MAX_CONNECTIONS = 18_000;
const MAX_SECONDS = 60;
const MAX_WORKERS = 16;

const now = () => performance.timeOrigin + performance.now();

function encodePush(joinRef, topic, event, payload) {
  const body = Buffer.from(JSON.stringify(payload));
  const head = Buffer.from([3, joinRef.length, 0, topic.length, event.length, 0, 1]);
  return Buffer.concat([head, Buffer.from(joinRef + topic + event), body]);
}

// One worker: its campaigns' sockets, their moves and the latencies they see.
function runWorker() {
  const { wsUrl } = workerData;
  const sockets = [];
  let hist = new Uint32Array(BUCKETS + 1);
  let deliveries = 0;
  let sent = 0;
  let closedByServer = 0;
  let closing = false;
  // Moves sent while this is set carry "c":1; only their deliveries are counted.
  let counting = false;
  let moving = false;
  // A late event loop shows up as delivery latency: report it so that the tool's own lag is visible.
  const loopDelay = monitorEventLoopDelay({ resolution: 5 });
  let heartbeatRef = 0;
  setInterval(() => {
    for (const s of sockets) if (s.ws.readyState === WebSocket.OPEN) s.ws.send(JSON.stringify([null, String(++heartbeatRef), 'phoenix', 'heartbeat', {}]));
  }, HEARTBEAT_EVERY_MS).unref();

  const open = ({ topic, token, u, mover }) => new Promise((resolve, reject) => {
    const ws = new WebSocket(wsUrl, { perMessageDeflate: false });
    ws.binaryType = 'nodebuffer';
    ws.on('open', () => ws.send(JSON.stringify(['1', '1', topic, 'phx_join', { config: { broadcast: { self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: false }, access_token: token }])));
    ws.on('message', (buf, binary) => {
      if (!binary) {
        const [, ref, , event, payload] = JSON.parse(buf.toString());
        if (event === 'phx_reply' && ref === '1') (payload.status === 'ok' ? resolve : reject)(new Error(JSON.stringify(payload)));
        return;
      }
      // The send time is the last field of the payload, after the counted mark: read them without
      // parsing the whole JSON.
      const at = buf.lastIndexOf('"t":');
      if (buf.toString('latin1', at - 6, at - 1) !== '"c":1') return;
      const latency = now() - Number(buf.toString('latin1', at + 4, buf.length - 1));
      hist[Math.min(BUCKETS, Math.max(0, Math.floor(latency / BUCKET_MS)))]++;
      deliveries++;
    });
    ws.on('error', reject);
    ws.on('close', () => { if (!closing) closedByServer++; });
    sockets.push({ ws, topic, u, mover, timer: null });
  });

  const startMoving = () => {
    moving = true;
    sockets.forEach((s, i) => {
      if (!s.mover) return;
      s.timer = setTimeout(() => {
        s.timer = setInterval(() => {
          if (s.ws.readyState !== WebSocket.OPEN) return;
          s.ws.send(encodePush('1', s.topic, 'mv', { id: s.u, x: i % 30, y: s.u, c: counting ? 1 : 0, t: now() }));
          if (counting) sent++;
        }, MOVE_EVERY_MS);
      }, Math.random() * MOVE_EVERY_MS);
    });
  };
  const stopMoving = () => {
    moving = false;
    for (const s of sockets) {
      clearTimeout(s.timer);
      clearInterval(s.timer);
      s.timer = null;
    }
  };

  parentPort.on('message', async (msg) => {
    if (msg.type === 'open') {
      try {
        await Promise.all(msg.sockets.map(open));
        parentPort.postMessage({ type: 'opened' });
      } catch (e) {
        parentPort.postMessage({ type: 'failed', error: String(e) });
      }
    } else if (msg.type === 'move') {
      if (!moving) startMoving();
    } else if (msg.type === 'count') {
      hist = new Uint32Array(BUCKETS + 1);
      deliveries = 0;
      sent = 0;
      closedByServer = 0;
      counting = true;
      loopDelay.reset();
      loopDelay.enable();
    } else if (msg.type === 'report') {
      counting = false;
      await new Promise((r) => setTimeout(r, DRAIN_MS));
      loopDelay.disable();
      stopMoving();
      parentPort.postMessage({ type: 'report', deliveries, sent, closedByServer, hist, loopP99: loopDelay.percentile(99) / 1e6 }, [hist.buffer]);
    } else if (msg.type === 'close') {
      closing = true;
      sockets.forEach((s) => s.ws.terminate());
      parentPort.postMessage({ type: 'closed' });
    }
  });
}

function parseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

function serverStats(pid) {
  if (!pid) return null;
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return { rssKiB: Number(status.match(/VmRSS:\s+(\d+)/)[1]), cpuTicks: Number(stat[11]) + Number(stat[12]) };
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const URL_BASE = args.url ?? 'http://127.0.0.1:8080';
  if (!['127.0.0.1', 'localhost'].includes(new URL(URL_BASE).hostname)) throw new Error('the load tool only runs against 127.0.0.1');
  const KEY = args.key ?? 'sb_publishable_tessarine_local';
  const STEPS = (args.steps ?? '1002,5004,10002').split(',').map(Number);
  const SECONDS = Math.min(MAX_SECONDS, Number(args.seconds ?? 10));
  const MOVERS = Math.min(PARTICIPANTS, Number(args.movers ?? PARTICIPANTS));
  if (!(MOVERS > 0)) throw new Error('--movers must be a positive number');
  // Campaign c drags with the whole part of the running total that it adds: the average is exactly MOVERS.
  const moversOf = (c) => Math.floor((c + 1) * MOVERS + 1e-9) - Math.floor(c * MOVERS + 1e-9);
  const WORKERS = Math.min(MAX_WORKERS, Number(args.workers ?? Math.max(2, Math.floor(cpus().length / 2))));
  const PID = args.pid;
  if (Math.max(...STEPS) > MAX_CONNECTIONS) throw new Error(`at most ${MAX_CONNECTIONS} connections`);

  const api = async (path, token, init = {}) => {
    const res = await fetch(URL_BASE + path, { ...init, headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
    const text = await res.text();
    if (!res.ok) throw new Error(`${path}: ${res.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  const users = [];
  for (let i = 0; i < PARTICIPANTS; i++) {
    const s = await api('/auth/v1/signup', KEY, { method: 'POST', body: JSON.stringify({ email: `bench${Date.now()}-${i}@example.test`, password: 'bench-pass' }) });
    users.push(s.access_token);
  }
  const newCampaign = async (c) => {
    const [row] = await api('/rest/v1/campaigns?select=id,invite', users[0], { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify({ name: `Bench ${c}` }) });
    await Promise.all(users.slice(1).map((token) => api('/rest/v1/rpc/join_campaign', token, { method: 'POST', body: JSON.stringify({ code: row.invite }) })));
    return row.id;
  };

  const wsUrl = URL_BASE.replace(/^http/, 'ws') + `/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`;
  const workers = Array.from({ length: WORKERS }, () => new Worker(new URL(import.meta.url), { workerData: { wsUrl } }));
  const ask = (worker, msg, answer) => new Promise((resolve, reject) => {
    const on = (reply) => {
      if (reply.type === 'failed') reject(new Error(reply.error));
      else if (reply.type === answer) resolve(reply);
      else return;
      worker.off('message', on);
    };
    worker.on('message', on);
    worker.postMessage(msg);
  });
  const all = (msg, answer) => Promise.all(workers.map((w) => ask(w, msg, answer)));

  console.log(`workers: ${WORKERS}, movers per campaign: ${MOVERS}, ${SECONDS} s per step`);
  const baseline = serverStats(PID);
  let campaigns = 0;
  let connections = 0;
  let movers = 0;
  for (const target of STEPS) {
    // Whole campaigns, each on one worker so that sender and receivers share a clock.
    const batches = workers.map(() => []);
    while (connections + PARTICIPANTS <= target) {
      const id = await newCampaign(campaigns);
      const topic = `realtime:camp:${id}`;
      const dragging = moversOf(campaigns);
      batches[campaigns % WORKERS].push(...users.map((token, u) => ({ topic, token, u, mover: u < dragging })));
      movers += dragging;
      campaigns++;
      connections += PARTICIPANTS;
    }
    await Promise.all(workers.map((w, i) => ask(w, { type: 'open', sockets: batches[i] }, 'opened')));
    await new Promise((r) => setTimeout(r, 1000));
    const idle = serverStats(PID);

    workers.forEach((w) => w.postMessage({ type: 'move' }));
    await new Promise((r) => setTimeout(r, WARM_UP_MS));
    workers.forEach((w) => w.postMessage({ type: 'count' }));
    const startStats = serverStats(PID);
    const startCpu = process.cpuUsage();
    const start = now();
    await new Promise((r) => setTimeout(r, SECONDS * 1000));
    const elapsed = (now() - start) / 1000;
    const endStats = serverStats(PID);
    const toolCpu = process.cpuUsage(startCpu);
    const reports = await all({ type: 'report' }, 'report');

    const hist = new Float64Array(BUCKETS + 1);
    let deliveries = 0;
    let sent = 0;
    let closedByServer = 0;
    for (const r of reports) {
      deliveries += r.deliveries;
      sent += r.sent;
      closedByServer += r.closedByServer;
      r.hist.forEach((n, i) => { hist[i] += n; });
    }
    const pct = (p) => {
      let seen = 0;
      const want = deliveries * p;
      for (let i = 0; i <= BUCKETS; i++) if ((seen += hist[i]) >= want) return i === BUCKETS ? '>2000' : ((i + 1) * BUCKET_MS).toFixed(2);
      return 'n/a';
    };
    console.log(`\n${connections} connections (${campaigns} campaigns)`);
    console.log(`  deliveries per second: ${Math.round(deliveries / elapsed)} (expected ${Math.round(movers * (PARTICIPANTS - 1) * (1000 / MOVE_EVERY_MS))} from ${movers} draggers)`);
    const owed = sent * (PARTICIPANTS - 1);
    console.log(`  moves sent ${sent}, deliveries owed ${owed}, lost ${owed - deliveries}${closedByServer ? `, ${closedByServer} sockets closed by the server` : ''}`);
    console.log(`  delivery latency p50 ${pct(0.5)} ms, p99 ${pct(0.99)} ms, p99.9 ${pct(0.999)} ms`);
    if (baseline && idle) console.log(`  server memory per connection while idle: ${((idle.rssKiB - baseline.rssKiB) / connections).toFixed(1)} KiB (RSS ${(idle.rssKiB / 1024).toFixed(0)} MiB)`);
    if (startStats && endStats) console.log(`  server CPU: ${(((endStats.cpuTicks - startStats.cpuTicks) / 100 / elapsed) * 100).toFixed(0)}% of one core`);
    console.log(`  load tool event-loop delay p99 (worst worker): ${Math.max(...reports.map((r) => r.loopP99)).toFixed(1)} ms`);
    console.log(`  load tool CPU: ${(((toolCpu.user + toolCpu.system) / 1e6 / elapsed) * 100).toFixed(0)}% of one core`);
    // Other work on the machine shows in the latencies: say how busy it was.
    console.log(`  machine load average: ${loadavg()[0].toFixed(1)} on ${cpus().length} CPUs`);
    await new Promise((r) => setTimeout(r, 500));
  }
  await all({ type: 'close' }, 'closed');
  await Promise.all(workers.map((w) => w.terminate()));

  const campaignId = await newCampaign(campaigns);
  for (const [name, call] of [
    ['select by id', () => api(`/rest/v1/campaigns?select=id,name&id=eq.${campaignId}`, users[0])],
    ['insert', () => api('/rest/v1/messages', users[1], { method: 'POST', body: JSON.stringify({ campaign: campaignId, data: { text: 'bench' } }) })],
  ]) {
    let done = 0;
    const until = Date.now() + 3000;
    await Promise.all(Array.from({ length: 32 }, async () => { while (Date.now() < until) { await call(); done++; } }));
    console.log(`${name}: ${Math.round(done / 3)} requests per second`);
  }
}

if (isMainThread) main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
else runWorker();
