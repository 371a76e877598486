// The loads that contention.mjs runs beside its probes, each on a worker thread of its own: a load at full
// speed would otherwise delay the probes and show up as server latency. A load runs until told to stop,
// winds down (an answer on its way is waited for, so that the next case starts on a quiet server) and
// reports what it did. The hostile ones speak raw HTTP from a loopback address of their own, as a stranger
// would, apart from the table's players on 127.0.0.1.
import http from 'node:http';
import net from 'node:net';
import { randomBytes } from 'node:crypto';
import { parentPort, workerData } from 'node:worker_threads';

// Empty pings, masked as a client must, written 64 KiB at a time.
const PING_FRAME = Buffer.from([0x89, 0x80, 0, 0, 0, 0]);
const PING_CHUNK_FRAMES = 10_922;
// A socket the server closed is opened again after this long: the pressure stays, the churn is bounded.
const REOPEN_MS = 1000;
// One byte of the announced body, then one header line of a partial head, every so often.
const BODY_TRICKLE_MS = 3000;
const HEADER_TRICKLE_MS = 2000;
const ANNOUNCED_BODY_BYTES = 16 * 1024 * 1024;
const QUERY_CLIENTS = 4;
const CONNECT_TIMEOUT_MS = 5000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function connect({ host, port, from }) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host, port, localAddress: from, timeout: CONNECT_TIMEOUT_MS });
    socket.once('connect', () => {
      socket.setTimeout(0);
      resolve(socket);
    });
    socket.once('timeout', () => socket.destroy(new Error('connect timeout')));
    socket.once('error', reject);
  });
}

// The status of the first answer on a socket, if one comes.
function statusOf(socket) {
  return new Promise((resolve) => {
    let head = '';
    const onData = (chunk) => {
      head += chunk.toString('latin1');
      const match = head.match(/^HTTP\/1\.1 (\d{3})/);
      if (match || head.length > 64) {
        socket.off('data', onData);
        resolve(match ? Number(match[1]) : null);
      }
    };
    socket.on('data', onData);
    socket.once('close', () => resolve(null));
  });
}

const count = (tally, key) => { tally[key] = (tally[key] ?? 0) + 1; };

// One anonymous websocket that never reads what the server sends, writing empty pings as fast as the
// connection takes them: every pong the server owes waits in its memory.
async function pingFlood({ host, port, from, key }, ctl) {
  const frames = Buffer.concat(Array.from({ length: PING_CHUNK_FRAMES }, () => PING_FRAME));
  const started = performance.now();
  const done = { connections: 0, refused: 0, closedByServer: 0, pingsWritten: 0, firstCloseMs: null };
  while (ctl.running) {
    let socket;
    try {
      socket = await connect({ host, port, from });
      socket.write(`GET /realtime/v1/websocket?apikey=${key}&vsn=2.0.0 HTTP/1.1\r\nHost: ${host}:${port}\r\n`
        + `Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ${randomBytes(16).toString('base64')}\r\n`
        + 'Sec-WebSocket-Version: 13\r\n\r\n');
      if ((await statusOf(socket)) !== 101) throw new Error('upgrade refused');
    } catch {
      socket?.destroy();
      done.refused++;
      await sleep(REOPEN_MS);
      continue;
    }
    done.connections++;
    ctl.ready();
    socket.on('error', () => {});
    const closed = new Promise((r) => socket.once('close', r));
    socket.pause();
    while (ctl.running && !socket.destroyed) {
      const flowing = socket.write(frames);
      done.pingsWritten += PING_CHUNK_FRAMES;
      if (flowing) await new Promise(setImmediate);
      else await Promise.race([new Promise((r) => socket.once('drain', r)), closed, ctl.stopped]);
    }
    socket.destroy();
    if (ctl.running) {
      done.closedByServer++;
      done.firstCloseMs ??= Math.round(performance.now() - started);
      await sleep(REOPEN_MS);
    }
  }
  return done;
}

// Sockets, each holding one request open: the head, then a piece from `trickle()` every `everyMs`. A
// socket the server closes is opened again.
async function holdOpen({ host, port, from, sockets, head, trickle, everyMs }, ctl) {
  const done = { sockets, opened: 0, refused: 0, closedByServer: 0, answers: {}, maxOpen: 0 };
  let open = 0;
  let settled = 0;
  const settle = () => { if (++settled === sockets) ctl.ready(); };
  const hold = async () => {
    let first = true;
    while (ctl.running) {
      let socket;
      try {
        socket = await connect({ host, port, from });
      } catch {
        done.refused++;
        if (first) settle();
        first = false;
        await sleep(REOPEN_MS);
        continue;
      }
      socket.on('error', () => {});
      const closed = new Promise((r) => socket.once('close', r));
      const answered = statusOf(socket).then((status) => { if (status) count(done.answers, status); });
      socket.write(head);
      done.opened++;
      done.maxOpen = Math.max(done.maxOpen, ++open);
      if (first) settle();
      first = false;
      const timer = setInterval(() => socket.write(trickle()), everyMs);
      await Promise.race([closed, ctl.stopped]);
      clearInterval(timer);
      const byServer = socket.destroyed;
      socket.destroy();
      await answered;
      open--;
      if (ctl.running && byServer) {
        done.closedByServer++;
        await sleep(REOPEN_MS);
      }
    }
  };
  await Promise.all(Array.from({ length: sockets }, hold));
  return done;
}

// Anonymous requests (the publishable key is public) that announce a 16 MiB body and send a byte of it now
// and then.
const reservedBodies = ({ host, port, from, key, sockets }, ctl) => holdOpen({
  host, port, from, sockets, everyMs: BODY_TRICKLE_MS, trickle: () => '[',
  head: `POST /rest/v1/messages HTTP/1.1\r\nHost: ${host}:${port}\r\napikey: ${key}\r\nAuthorization: Bearer ${key}\r\n`
    + `Content-Type: application/json\r\nContent-Length: ${ANNOUNCED_BODY_BYTES}\r\n\r\n`,
}, ctl);

// Request heads that never end: a header line now and then.
const slowloris = ({ host, port, from, sockets }, ctl) => {
  let line = 0;
  return holdOpen({
    host, port, from, sockets, everyMs: HEADER_TRICKLE_MS,
    head: `GET /rest/v1/campaigns?select=id HTTP/1.1\r\nHost: ${host}:${port}\r\n`,
    trickle: () => `X-Wait-${++line}: 1\r\n`,
  }, ctl);
};

// Four clients looping one heavy read, each waiting for its answer: the server's time limit ends each.
async function longQuery({ host, port, from, key, token, path }, ctl) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: QUERY_CLIENTS });
  const done = { clients: QUERY_CLIENTS, answers: {}, times: [] };
  const once = () => new Promise((resolve) => {
    const t0 = performance.now();
    const req = http.get({ host, port, path, agent, localAddress: from, headers: { apikey: key, authorization: `Bearer ${token}` } }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { if (body.length < 512) body += chunk; });
      res.on('end', () => {
        const code = res.statusCode === 200 ? '' : ` ${body.match(/"code":"([^"]+)"/)?.[1] ?? ''}`.trimEnd();
        count(done.answers, `${res.statusCode}${code}`);
        done.times.push(performance.now() - t0);
        resolve();
      });
    });
    req.on('error', () => {
      count(done.answers, 'error');
      resolve();
    });
  });
  ctl.ready();
  await Promise.all(Array.from({ length: QUERY_CLIENTS }, async () => { while (ctl.running) await once(); }));
  agent.destroy();
  return done;
}

// Download loops of a bucket file, read at full speed, from the players' address.
async function downloads({ url, count: loops }, ctl) {
  let bytes = 0;
  const started = performance.now();
  ctl.ready();
  await Promise.all(Array.from({ length: loops }, async () => {
    while (ctl.running) {
      const res = await fetch(url);
      for await (const chunk of res.body) bytes += chunk.length;
    }
  }));
  return { loops, bytes, seconds: (performance.now() - started) / 1000 };
}

const LOADS = { pingFlood, reservedBodies, slowloris, longQuery, downloads };

const { load, options } = workerData;
let running = true;
const stopped = new Promise((resolve) => parentPort.once('message', () => {
  running = false;
  resolve();
}));
let readied = false;
const ctl = {
  get running() { return running; },
  stopped,
  ready() {
    if (readied) return;
    readied = true;
    parentPort.postMessage({ type: 'ready' });
  },
};
LOADS[load](options, ctl).then((details) => parentPort.postMessage({ type: 'done', details }));
