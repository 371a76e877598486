// The title card shown when the party arrives in a scene, and its form in the scene list.
import { escapeHtml } from '../core/helpers';
import { routines } from '../core/routines';
import { reducedMotion } from '../core/state';
import { changeTable } from '../core/table-changes';
import type { DeepReadonly } from '../model/readonly';
import type { Scene } from '../model/scene';

export const TRANSITION_KINDS = [
  ['fondu', 'Fondu au noir'],
  ['brume', 'Brume'],
  ['parchemin', 'Parchemin'],
  ['eclair', 'Éclair'],
  ['aucun', 'Aucune transition'],
] as const;

export const TRANSITION_TITLE_MAX = 60;
export const TRANSITION_SUB_MAX = 90;
export const TRANSITION_MS = 4200;
export const TRANSITION_REDUCED_MS = 1800;
const DEFAULT_KIND = 'fondu';
const SUB_PLACEHOLDER = 'Chapitre II · La nuit tombe sur la crypte';

let hideTimer: ReturnType<typeof setTimeout> | undefined;

/** A stored effect this page does not know plays as the default one. */
export function transitionKind(scene: DeepReadonly<Scene>): string {
  const fx = scene.trans?.fx;
  return TRANSITION_KINDS.some(([key]) => key === fx) ? (fx as string) : DEFAULT_KIND;
}

export function transitionFormHtml(scene: DeepReadonly<Scene>): string {
  const trans = scene.trans ?? {};
  const kind = transitionKind(scene);
  const options = TRANSITION_KINDS.map(
    ([key, label]) => `<option value="${key}"${key === kind ? ' selected' : ''}>${escapeHtml(label)}</option>`,
  ).join('');
  return (
    `<div class="tform" data-tscene="${escapeHtml(scene.id)}">` +
    `<label>Titre <input type="text" data-tset="title" value="${escapeHtml(trans.title ?? '')}" placeholder="${escapeHtml(scene.name)}" maxlength="${TRANSITION_TITLE_MAX}"></label>` +
    `<label>Sous-titre <input type="text" data-tset="sub" value="${escapeHtml(trans.sub ?? '')}" placeholder="${escapeHtml(SUB_PLACEHOLDER)}" maxlength="${TRANSITION_SUB_MAX}"></label>` +
    `<label>Effet <select data-tset="fx">${options}</select></label>` +
    `<button type="button" data-tprev="${escapeHtml(scene.id)}">Aperçu (pour toi seul)</button>` +
    `</div>`
  );
}

/** A typed field of the form: the scene's card takes it. */
export function setTransitionField(sceneId: string, field: string, value: string): void {
  if (field !== 'title' && field !== 'sub' && field !== 'fx') return;
  const max = field === 'title' ? TRANSITION_TITLE_MAX : field === 'sub' ? TRANSITION_SUB_MAX : Infinity;
  changeTable({ scene: true }, (table) => {
    const scene = table.scenes?.find((entry) => entry.id === sceneId);
    if (scene) (scene.trans ??= {})[field] = value.slice(0, max);
  });
}

function hideCard(card: HTMLElement): void {
  clearTimeout(hideTimer);
  hideTimer = undefined;
  card.hidden = true;
}

export function playSceneTransition(scene: DeepReadonly<Scene>, preview = false): void {
  const card = document.getElementById('sceneTrans');
  if (!card) return;
  const kind = transitionKind(scene);
  if (kind === 'aucun' && !preview) return;
  hideCard(card);
  // A layout between hiding and showing starts the card's animations over.
  void card.offsetWidth;
  card.className = `strans fx-${kind === 'aucun' ? DEFAULT_KIND : kind}`;
  const title = document.getElementById('stTitle');
  const sub = document.getElementById('stSub');
  // Set as text: titles are typed by the game master and reach every player.
  if (title) title.textContent = scene.trans?.title || scene.name || '';
  if (sub) {
    sub.textContent = scene.trans?.sub ?? '';
    sub.hidden = !sub.textContent;
  }
  card.hidden = false;
  if (kind === 'eclair') {
    try {
      routines.playSfx('thunder');
    } catch {
      // The card goes on without its sound.
    }
  }
  hideTimer = setTimeout(() => hideCard(card), reducedMotion ? TRANSITION_REDUCED_MS : TRANSITION_MS);
}

export function bindSceneTransition(): void {
  const card = document.getElementById('sceneTrans');
  card?.addEventListener('click', () => hideCard(card));
}
