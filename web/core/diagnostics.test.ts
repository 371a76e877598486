import { beforeEach, describe, expect, it, vi } from 'vitest';
import { provideRoutine, routines } from './routines';
import { diagnostics, installTimingWrappers, sampleFrame, timeFunction, type Diagnostics } from './diagnostics';
import { diagnosticsHtml } from './diagnosticsPanel';

const fresh = (): Diagnostics => ({ on: false, frames: [], worst: 0, worstAt: 0, cost: {}, el: null, last: 0 });

/** Frames at the given times, each visible unless its time is in `hidden`. */
function play(d: Diagnostics, times: number[], hidden: number[] = []): void {
  for (const t of times) sampleFrame(d, t, !hidden.includes(t));
}

describe('sampleFrame', () => {
  it('keeps a 150 ms freeze as the worst frame for 10 s, then lets the next frame replace it', () => {
    const d = fresh();
    play(d, [1000, 1016, 1166, 1182]);
    expect(d.frames).toEqual([16, 150, 16]);
    expect(d.worst).toBe(150);
    play(d, [11_166]);
    expect(d.worst).toBe(150);
    play(d, [11_182]);
    expect(d.worst).toBe(16);
    expect(d.worstAt).toBe(11_182);
  });

  it('records neither the hidden time nor the long gap on return', () => {
    const d = fresh();
    play(d, [1000, 1016, 1032, 61_032, 61_048], [1032]);
    expect(d.frames).toEqual([16, 16]);
    expect(d.worst).toBe(16);
    expect(d.last).toBe(61_048);
  });

  it('keeps the last 300 intervals', () => {
    const d = fresh();
    play(d, Array.from({ length: 302 }, (_, i) => 1 + i * 10));
    expect(d.frames).toHaveLength(300);
  });
});

describe('diagnosticsHtml', () => {
  const facts = { resolution: 1.275, tokens: 4, fog: true, role: 'gm' };

  it('shows rate, freezes, resolution and the steps by their worst call', () => {
    const d = fresh();
    d.frames = [16, 16, 150, 18];
    d.worst = 150;
    d.cost = { Discussion: { n: 2, tot: 3, max: 2 }, Brouillard: { n: 0, tot: 0, max: 51 }, Fiche: { n: 4, tot: 10, max: 50 } };
    document.body.innerHTML = diagnosticsHtml(d, facts);
    expect(document.querySelector('.dg')?.textContent).toBe('20 img/s · pire image 150 ms · gels >100 ms : 1Résolution ×1.27 · 4 jetons · brouillard oui · MJ');
    const rows = [...document.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(rows).toEqual([
      ['Brouillard', '0', '0.0 ms', '51 ms'],
      ['Fiche', '4', '2.5 ms', '50 ms'],
      ['Discussion', '2', '1.5 ms', '2 ms'],
    ]);
    expect([...document.querySelectorAll('tbody td:last-child')].map((td) => td.className)).toEqual(['bad', '', '']);
  });

  it.each([
    { role: 'gm', label: 'MJ' },
    { role: 'player', label: 'joueur' },
    { role: 'local', label: 'local' },
  ])('names the role $role', ({ role, label }) => {
    document.body.innerHTML = diagnosticsHtml(fresh(), { ...facts, fog: false, role });
    expect(document.querySelector('.dg')?.textContent).toMatch(new RegExp(`^63 img/s .* brouillard non · ${label}$`));
  });
});

describe('timing', () => {
  beforeEach(() => {
    diagnostics.cost = {};
  });

  it('counts a call that throws and passes the error on', () => {
    let ref: (x: number) => number = (x) => {
      if (x < 0) throw new Error('négatif');
      return x * 2;
    };
    timeFunction('Essai', () => ref, (r) => (ref = r));
    expect(ref(4)).toBe(8);
    expect(() => ref(-1)).toThrow('négatif');
    expect(diagnostics.cost.Essai.n).toBe(2);
  });

  it('leaves a reference that holds no function', () => {
    const set = vi.fn();
    timeFunction('Rien', () => undefined, set);
    expect(set).not.toHaveBeenCalled();
  });

  it('times a routine provided after start-up, once even when it wraps the timed one', () => {
    installTimingWrappers();
    const saves: string[] = [];
    provideRoutine('doSave', () => saves.push('a'));
    routines.doSave();
    const inner = routines.doSave;
    provideRoutine('doSave', () => {
      saves.push('b');
      inner();
    });
    routines.doSave();
    expect(saves).toEqual(['a', 'b', 'a']);
    expect(diagnostics.cost.Enregistrement.n).toBe(2);
    provideRoutine('showSystemLine', () => undefined);
    routines.showSystemLine('x');
    expect(Object.keys(diagnostics.cost)).toEqual(['Enregistrement']);
  });
});
