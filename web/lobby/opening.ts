// The full-screen overlay that plays while a new campaign is created: the veil lifts, light
// bursts from the seal, and the page may move to the campaign from the burst on: the overlay
// stays until the page goes, and the campaign's own progress screen takes over from it.
import { escapeHtml } from '../core/helpers';
import { reducedMotion } from '../core/state';

const DURATION_MS = 3400;
const REDUCED_DURATION_MS = 900;
const OPEN_AT_MS = 1100;
const SPARKLE_UNTIL_MS = 2600;

interface Spark {
  x: number;
  y: number;
  vx: number;
  vy: number;
  g: number;
  life: number;
  decay: number;
  r: number;
  phase: number;
  c: string;
}

function between(low: number, high: number): number {
  return low + Math.random() * (high - low);
}

function sparkColour(): string {
  const roll = Math.random();
  return roll < 0.22 ? '200,220,255' : roll < 0.3 ? '255,255,255' : '143,211,232';
}

function burst(sparks: Spark[], origin: { x: number; y: number }, n: number, k: number): void {
  for (let i = 0; i < n; i++) {
    const angle = -Math.PI / 2 + (Math.random() - 0.5) * 1.1 * Math.PI;
    const speed = between(2, 9) * k;
    sparks.push({
      x: origin.x + between(-40, 40),
      y: origin.y,
      vx: Math.cos(angle) * speed,
      vy: Math.sin(angle) * speed,
      g: between(0.06, 0.11),
      life: 1,
      decay: between(0.006, 0.018),
      r: between(1, 4.2),
      phase: between(0, 6),
      c: sparkColour(),
    });
  }
}

/** The veil's opening on the seal at t ms: a slow trembling rise, then wide open after the burst. */
export function openingVeil(t: number): number {
  if (t < OPEN_AT_MS) return 0.05 + (0.1 * t) / OPEN_AT_MS + (0.02 * Math.sin(t / 22) * t) / OPEN_AT_MS;
  return Math.min(1, 0.15 + (t - OPEN_AT_MS) / 350);
}

export function opening(title: string): { opened: Promise<void>; cancel: () => void } {
  const duration = reducedMotion ? REDUCED_DURATION_MS : DURATION_MS;
  const block = document.createElement('div');
  block.className = 'tbopen';
  block.setAttribute('role', 'status');
  block.innerHTML = `<canvas class="tbo-cv"></canvas><div class="tbo-rays"></div><div class="tbo-ring"></div>
<div class="tbo-box lbox"><img class="tbo-logo" src="/logo-512.png" alt=""></div>
<div class="tbo-txt"><p>Le voile est levé</p><h2>${escapeHtml(title)}</h2><p>Ton aventure commence…</p></div><div class="tbo-flash"></div>`;
  document.body.append(block);
  const canvas = block.querySelector<HTMLCanvasElement>('.tbo-cv')!;
  const box = block.querySelector<HTMLElement>('.tbo-box')!;
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(window.innerWidth * dpr);
  canvas.height = Math.round(window.innerHeight * dpr);
  const ctx = canvas.getContext('2d');
  const sparks: Spark[] = [];
  const start = performance.now();
  let raf = 0;
  let isOpen = false;
  let cancelled = false;
  let burstOpen: () => void = () => undefined;
  const opened = new Promise<void>((resolve) => (burstOpen = resolve));

  function frame(now: number): void {
    raf = 0;
    if (cancelled) return;
    const t = now - start;
    box.style.setProperty('--open', openingVeil(t).toFixed(3));
    if (t < OPEN_AT_MS && !reducedMotion) {
      const shake = t / OPEN_AT_MS;
      box.style.transform = `translate(${3 * Math.sin(t / 17) * shake}px, ${2 * Math.cos(t / 23) * shake}px)`;
    } else {
      box.style.transform = '';
    }
    const rect = box.getBoundingClientRect();
    const origin = { x: (rect.left + rect.width / 2) * dpr, y: (rect.top + rect.height * 0.52) * dpr };
    if ((t >= OPEN_AT_MS || reducedMotion) && !isOpen) {
      isOpen = true;
      burstOpen();
      block.classList.add('open');
      if (!reducedMotion) burst(sparks, origin, 220, 1);
    } else if (isOpen && t < SPARKLE_UNTIL_MS && !reducedMotion) {
      burst(sparks, origin, 4, 0.55);
    }
    drawSparks(ctx, canvas, sparks, now);
    if (t < duration) {
      raf = requestAnimationFrame(frame);
      return;
    }
    block.classList.add('end');
  }
  raf = requestAnimationFrame(frame);
  return {
    opened,
    cancel() {
      cancelled = true;
      if (raf) cancelAnimationFrame(raf);
      block.remove();
    },
  };
}

function drawSparks(ctx: CanvasRenderingContext2D | null, canvas: HTMLCanvasElement, sparks: Spark[], now: number): void {
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.globalCompositeOperation = 'lighter';
  for (let i = sparks.length - 1; i >= 0; i--) {
    const s = sparks[i];
    s.x += s.vx;
    s.y += s.vy;
    s.vy += 0.4 * s.g;
    s.vx *= 0.985;
    s.vy *= 0.985;
    s.life -= s.decay;
    if (s.life <= 0) {
      sparks.splice(i, 1);
      continue;
    }
    const alpha = s.life * (0.6 + 0.4 * Math.sin(now / 90 + s.phase));
    const glow = ctx.createRadialGradient(s.x, s.y, 0, s.x, s.y, 5 * s.r);
    glow.addColorStop(0, `rgba(${s.c},${alpha})`);
    glow.addColorStop(1, `rgba(${s.c},0)`);
    ctx.fillStyle = glow;
    ctx.beginPath();
    ctx.arc(s.x, s.y, 5 * s.r, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.globalCompositeOperation = 'source-over';
}
