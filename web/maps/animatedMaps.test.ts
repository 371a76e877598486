import { describe, expect, it } from 'vitest';
import { animatedKind, MIB, oversizeText } from './animatedImport';
import { gifFrameDelay } from './animatedPlayback';

describe('animatedKind', () => {
  it.each([
    ['image/gif', 'a.bin', 'gif'],
    ['', 'Torches.GIF', 'gif'],
    ['video/mp4', 'x', 'video'],
    ['video/webm;codecs=vp9', 'x', 'video'],
    ['', 'scene.WEBM', 'video'],
    ['', 'clip.Mp4', 'video'],
    ['video/quicktime', 'clip.mov', ''],
    ['image/png', 'carte.png', ''],
    ['', 'gif', ''],
  ])('type %j, name %j → %j', (type, name, want) => expect(animatedKind({ type, name })).toBe(want));
});

describe('gifFrameDelay', () => {
  it.each([
    [null, 100],
    [0, 100],
    [10_000, 20],
    [20_000, 20],
    [70_000, 70],
    [Number.NaN, 100],
  ])('%s µs → %s ms', (micros, want) => expect(gifFrameDelay(micros)).toBe(want));
});

describe('oversizeText', () => {
  it.each([
    [45 * MIB, null],
    [46 * MIB, 'Fichier trop lourd (46 Mo) : 45 Mo au maximum'],
    [10 * MIB, null],
  ])('%s bytes', (bytes, want) => expect(oversizeText(bytes)).toBe(want));
});
