// A fixed random source for the dice tests: each die drawn takes the next queued value.
import { vi } from 'vitest';

const queue: number[] = [];

vi.mock('../core/helpers', async (importOriginal) => {
  const real = await importOriginal<typeof import('../core/helpers')>();
  return {
    ...real,
    rollDie: (faces: number) => {
      const v = queue.shift();
      if (v === undefined) throw new Error(`no die value queued for a d${faces}`);
      if (v < 1 || v > faces) throw new Error(`queued ${v} cannot come from a d${faces}`);
      return v;
    },
  };
});

export function queueDice(...values: number[]): void {
  queue.splice(0, queue.length, ...values);
}

export function queuedDiceLeft(): number {
  return queue.length;
}
