// Load tool (not a test): realtime fan-out of token drags, plus select/insert request rates.
// Campaigns of six participants each send an `mv` every 50 ms; every receiver measures delivery latency.
//   node server/bench/fanout.mjs --url http://127.0.0.1:8080 --campaigns 200 --seconds 10 --pid <server pid>
import WebSocket from 'ws';

const args = Object.fromEntries(process.argv.slice(2).reduce((acc, v, i, all) => (i % 2 ? acc : [...acc, [v.replace(/^--/, ''), all[i + 1]]]), []));
const URL_BASE = args.url ?? 'http://127.0.0.1:8080';
const KEY = args.key ?? 'sb_publishable_tessarine_local';
const CAMPAIGNS = Number(args.campaigns ?? 100);
const SECONDS = Number(args.seconds ?? 10);
const PID = args.pid;
const PARTICIPANTS = 6;
const MOVE_EVERY_MS = 50;

const api = async (path, token, init = {}) => {
  const res = await fetch(URL_BASE + path, { ...init, headers: { apikey: KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json', ...(init.headers ?? {}) } });
  const text = await res.text();
  if (!res.ok) throw new Error(`${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
};

function serverStats() {
  if (!PID) return null;
  const fs = globalThis.process.getBuiltinModule?.('node:fs');
  const status = fs.readFileSync(`/proc/${PID}/status`, 'utf8');
  const stat = fs.readFileSync(`/proc/${PID}/stat`, 'utf8').split(') ')[1].split(' ');
  return { rssKiB: Number(status.match(/VmRSS:\s+(\d+)/)[1]), cpuTicks: Number(stat[11]) + Number(stat[12]) };
}

function encodePush(joinRef, topic, event, payload) {
  const body = Buffer.from(JSON.stringify(payload));
  const head = Buffer.from([3, joinRef.length, 0, topic.length, event.length, 0, 1]);
  return Buffer.concat([head, Buffer.from(joinRef + topic + event), body]);
}

async function main() {
  const users = [];
  for (let i = 0; i < PARTICIPANTS; i++) {
    const s = await api('/auth/v1/signup', KEY, { method: 'POST', body: JSON.stringify({ email: `bench${Date.now()}-${i}@example.test`, password: 'bench-pass' }) });
    users.push(s.access_token);
  }
  const campaigns = [];
  for (let c = 0; c < CAMPAIGNS; c++) {
    const [row] = await api('/rest/v1/campaigns?select=id,invite', users[0], { method: 'POST', headers: { prefer: 'return=representation' }, body: JSON.stringify({ name: `Bench ${c}` }) });
    for (let u = 1; u < PARTICIPANTS; u++) await api('/rest/v1/rpc/join_campaign', users[u], { method: 'POST', body: JSON.stringify({ code: row.invite }) });
    campaigns.push(row.id);
  }
  const before = serverStats();
  const wsUrl = URL_BASE.replace(/^http/, 'ws') + `/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`;
  const latencies = [];
  let deliveries = 0;
  let measuring = false;
  const sockets = [];
  await Promise.all(campaigns.flatMap((id) => users.map((token, u) => new Promise((resolve, reject) => {
    const ws = new WebSocket(wsUrl);
    ws.binaryType = 'arraybuffer';
    const topic = `realtime:camp:${id}`;
    ws.on('open', () => ws.send(JSON.stringify(['1', '1', topic, 'phx_join', { config: { broadcast: { self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: false }, access_token: token }])));
    ws.on('message', (data, binary) => {
      if (!binary) {
        const [, ref, , event, payload] = JSON.parse(data.toString());
        if (event === 'phx_reply' && ref === '1') (payload.status === 'ok' ? resolve : reject)(payload);
        return;
      }
      if (!measuring) return;
      const buf = Buffer.from(data);
      const offset = 5 + buf[1] + buf[2] + buf[3];
      const { t } = JSON.parse(buf.subarray(offset).toString());
      latencies.push(performance.now() + performance.timeOrigin - t);
      deliveries++;
    });
    ws.on('error', reject);
    sockets.push({ ws, topic, u });
  }))));
  await new Promise((r) => setTimeout(r, 1000));
  const idle = serverStats();
  console.log(`connections: ${sockets.length}`);
  if (before && idle) console.log(`server memory per idle connection: ${(((idle.rssKiB - before.rssKiB) * 1024) / sockets.length / 1024).toFixed(1)} KiB`);

  measuring = true;
  const timers = sockets.map(({ ws, topic, u }, i) => setTimeout(() => {
    const timer = setInterval(() => {
      if (ws.readyState === WebSocket.OPEN) ws.send(encodePush('1', topic, 'mv', { id: u, x: i % 30, y: u, t: performance.now() + performance.timeOrigin }));
    }, MOVE_EVERY_MS);
    timers[i] = timer;
  }, Math.random() * MOVE_EVERY_MS));
  const startStats = serverStats();
  const start = Date.now();
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const endStats = serverStats();
  measuring = false;
  timers.forEach((t) => { clearInterval(t); clearTimeout(t); });
  const elapsed = (Date.now() - start) / 1000;
  latencies.sort((a, b) => a - b);
  const pct = (p) => latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * p))]?.toFixed(2);
  console.log(`deliveries per second: ${Math.round(deliveries / elapsed)}`);
  console.log(`delivery latency p50 ${pct(0.5)} ms, p99 ${pct(0.99)} ms`);
  if (startStats && endStats) console.log(`server CPU: ${(((endStats.cpuTicks - startStats.cpuTicks) / 100 / elapsed) * 100).toFixed(0)}% of one core`);
  sockets.forEach(({ ws }) => ws.close());

  for (const [name, call] of [
    ['select by id', () => api(`/rest/v1/campaigns?select=id,name&id=eq.${campaigns[0]}`, users[0])],
    ['insert', () => api('/rest/v1/messages', users[1], { method: 'POST', body: JSON.stringify({ campaign: campaigns[0], data: { text: 'bench' } }) })],
  ]) {
    let done = 0;
    const until = Date.now() + 3000;
    await Promise.all(Array.from({ length: 32 }, async () => { while (Date.now() < until) { await call(); done++; } }));
    console.log(`${name}: ${Math.round(done / 3)} requests per second`);
  }
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
