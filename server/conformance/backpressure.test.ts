import { expect, it } from 'vitest';
import WebSocket from 'ws';
import { KEY, newTable, url, waitFor } from './clients';

const FRAMES = 3000;
const PAD = 'x'.repeat(3000);

// Raw sockets, so that the reader can stop reading while the server keeps sending: its socket fills,
// frames are cut mid-way by the kernel, and the rest must follow intact and in order.
function join(topic: string, token: string): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${url().replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${KEY}&vsn=2.0.0`, { perMessageDeflate: false });
    ws.on('open', () => ws.send(JSON.stringify(['1', '1', topic, 'phx_join', { config: { broadcast: { self: false } }, access_token: token }])));
    ws.once('message', (data, binary) => {
      const [, , , event, payload] = JSON.parse(String(data));
      if (!binary && event === 'phx_reply' && payload.status === 'ok') resolve(ws);
      else reject(new Error(String(data)));
    });
    ws.on('error', reject);
  });
}

it('delivers every broadcast intact and in order to a reader that fell behind', async () => {
  const t = await newTable();
  const topic = `realtime:camp:${t.campaign}`;
  const sender = await join(topic, t.gm.token);
  const reader = await join(topic, t.player.token);
  const seen: number[] = [];
  reader.on('message', (data: Buffer, binary) => {
    if (binary) seen.push(JSON.parse(data.toString('latin1', data.indexOf('{"i"'))).i);
  });
  const head = Buffer.from([3, 1, 0, topic.length, 2, 0, 1]);
  const underlying = (reader as unknown as { _socket: { pause(): void; resume(): void } })._socket;
  underlying.pause();
  for (let i = 0; i < FRAMES; i++) sender.send(Buffer.concat([head, Buffer.from(`1${topic}mv${JSON.stringify({ i, pad: PAD })}`)]));
  await new Promise((r) => setTimeout(r, 500));
  underlying.resume();
  await waitFor(() => (seen.length === FRAMES ? true : undefined), 10_000);
  expect(seen).toEqual(Array.from({ length: FRAMES }, (_, i) => i));
  sender.terminate();
  reader.terminate();
});
