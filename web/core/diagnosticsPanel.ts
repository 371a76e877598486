// The diagnostics panel: what the timed routines and the sampled frames cost, redrawn every second
// while it shows.
import { diagnostics, type Diagnostics } from './diagnostics';
import { escapeHtml } from './helpers';
import { session } from './session';
import { state } from './state';

const FREEZE_MS = 100;
const BAD_MS = 50;
const MEAN_WITHOUT_FRAMES_MS = 16;
const MAX_PIXEL_RATIO = 1.5;

export interface PanelFacts {
  /** Board resolution: device pixels per page pixel. */
  resolution: number;
  tokens: number;
  fog: boolean;
  role: string;
}

function roleLabel(role: string): string {
  if (role === 'gm') return 'MJ';
  return role === 'local' ? 'local' : 'joueur';
}

export function diagnosticsHtml(d: Diagnostics, facts: PanelFacts): string {
  const mean = d.frames.length ? d.frames.reduce((a, b) => a + b, 0) / d.frames.length : MEAN_WITHOUT_FRAMES_MS;
  const freezes = d.frames.filter((f) => f > FREEZE_MS).length;
  const rows = Object.entries(d.cost)
    .sort((a, b) => b[1].max - a[1].max)
    .map(
      ([label, c]) =>
        `<tr><td>${escapeHtml(label)}</td><td>${c.n}</td><td>${(c.tot / Math.max(1, c.n)).toFixed(1)} ms</td>` +
        `<td${c.max > BAD_MS ? ' class="bad"' : ''}>${c.max.toFixed(0)} ms</td></tr>`,
    )
    .join('');
  return (
    '<b>Diagnostic</b> <small>(Ctrl+Maj+F pour fermer)</small>' +
    `<div class="dg">${Math.round(1000 / mean)} img/s · pire image ${Math.round(d.worst)} ms · gels &gt;100 ms : ${freezes}<br>` +
    `Résolution ×${facts.resolution.toFixed(2)} · ${facts.tokens} jetons · brouillard ${facts.fog ? 'oui' : 'non'} · ${roleLabel(facts.role)}</div>` +
    `<table><thead><tr><th>Étape</th><th>fois</th><th>moyenne</th><th>pire</th></tr></thead><tbody>${rows}</tbody></table>`
  );
}

/**
 * The board's backing store per page pixel, which is the device ratio (at most 1.5) times the
 * adaptive scale the board chose.
 */
function boardResolution(): number {
  const canvas = document.querySelector<HTMLCanvasElement>('#cv');
  const width = canvas?.getBoundingClientRect().width ?? 0;
  if (canvas && width > 0) return canvas.width / width;
  return Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
}

export function renderDiagnostics(): void {
  if (!diagnostics.on || !diagnostics.el) return;
  diagnostics.el.innerHTML = diagnosticsHtml(diagnostics, {
    resolution: boardResolution(),
    tokens: state.tokens.length,
    fog: !!state.fog,
    role: session.role,
  });
}

export function toggleDiagnostics(): void {
  diagnostics.on = !diagnostics.on;
  if (!diagnostics.el) {
    diagnostics.el = document.createElement('div');
    diagnostics.el.className = 'diagpanel';
    document.body.append(diagnostics.el);
  }
  diagnostics.el.hidden = !diagnostics.on;
  if (!diagnostics.on) return;
  diagnostics.cost = {};
  diagnostics.worst = 0;
  renderDiagnostics();
}

