// A stand-in audio context for unit tests: records the nodes made and the gain moves asked of them.

export interface FakeParam {
  value: number;
  targets: { value: number; at: number; tc: number }[];
  setTargetAtTime(value: number, at: number, tc: number): void;
  setValueAtTime(value: number, at: number): void;
  exponentialRampToValueAtTime(value: number, at: number): void;
  setValueCurveAtTime(): void;
  cancelScheduledValues(): void;
}

function param(value = 1): FakeParam {
  return {
    value,
    targets: [],
    setTargetAtTime(v, at, tc) {
      this.targets.push({ value: v, at, tc });
    },
    setValueAtTime(v) {
      this.value = v;
    },
    exponentialRampToValueAtTime() {},
    setValueCurveAtTime() {},
    cancelScheduledValues() {},
  };
}

export interface FakeNode {
  kind: string;
  gain: FakeParam;
  frequency: FakeParam;
  Q: FakeParam;
  playbackRate: FakeParam;
  delayTime: FakeParam;
  buffer: unknown;
  loop: boolean;
  type: string;
  started: number[];
  connected: number;
  disconnected: boolean;
  connect(to: FakeNode): FakeNode;
  disconnect(): void;
  start(at?: number): void;
  stop(): void;
}

export function fakeAudioContext() {
  const nodes: FakeNode[] = [];
  const node = (kind: string): FakeNode => {
    const n: FakeNode = {
      kind,
      gain: param(),
      frequency: param(),
      Q: param(),
      playbackRate: param(),
      delayTime: param(0),
      buffer: null,
      loop: false,
      type: '',
      started: [],
      connected: 0,
      disconnected: false,
      connect(to) {
        this.connected++;
        return to;
      },
      disconnect() {
        this.disconnected = true;
      },
      start(at = 0) {
        this.started.push(at);
      },
      stop() {},
    };
    nodes.push(n);
    return n;
  };
  const ctx = {
    nodes,
    currentTime: 0,
    sampleRate: 8000,
    state: 'running',
    destination: node('destination'),
    createGain: () => node('gain'),
    createBufferSource: () => node('source'),
    createOscillator: () => node('osc'),
    createBiquadFilter: () => node('filter'),
    createDelay: () => node('delay'),
    createBuffer: (_channels: number, length: number, sampleRate: number) => {
      const data = new Float32Array(length);
      return { length, sampleRate, getChannelData: () => data };
    },
    decodeAudioData: async (bytes: ArrayBuffer) => ({ length: bytes.byteLength, decoded: true }),
    resume: async () => {},
    count: (kind: string) => nodes.filter((n) => n.kind === kind).length,
  };
  return ctx;
}

export type FakeAudioContext = ReturnType<typeof fakeAudioContext>;

/** The fake as the engine's parameter type takes it. */
export const asContext = (ctx: FakeAudioContext) => ctx as unknown as BaseAudioContext;
