// The game master's camera: flights of the view, showing the game master's view to the players,
// the lock with its cinema bars, the camera panel and the pick of a spot on the board.
import { requestBoardFrame } from '../core/board-frames';
import type { CameraView } from '../model/board';
import { reducedMotion, state, ui } from '../core/state';
import { session } from '../core/session';
import { routines } from '../core/routines';
import { queryElement } from '../core/helpers';
import { getFreeInsets } from '../core/layout';
import { changeTable } from '../core/table-changes';
import { showToast } from '../core/toast';
import { onEscape } from '../core/escape-key';
import { getCanvasRect } from './canvas';
import { isPlayer } from './selection';
import { addPing, DEFAULT_PING_COLOR } from './pings';
import { readCameraView, tweenView, viewCentredOn, type CameraTween } from './cameraMath';
import type { ToolHandler } from './toolDispatch';

export const CAMERA_FLIGHT_MS = 1300;
export const CAMERA_LOCK_FLIGHT_MS = 900;

const LEGEND =
  '« Montrer » fait glisser la vue de tous les joueurs vers ce que tu regardes, avec ton zoom. Verrouillée, leur vue suit la tienne quand tu l’imposes et ils ne peuvent plus la déplacer ; des bandes noires de cinéma apparaissent chez eux.';

let cameraTween: CameraTween | null = null;
let cameraPickMode = false;
/** The lock the view and bars were last brought in line with, as JSON. */
let followedLock = JSON.stringify(null);

/** The centre of the part of the board the columns and tool bars leave free, in canvas pixels. */
function freeAreaCentre(): { cx: number; cy: number } {
  const { width, height } = getCanvasRect();
  const { l, r } = getFreeInsets();
  return { cx: l + (width - l - r) / 2, cy: height / 2 };
}

export function flyCameraTo(x: number, y: number, zoom: number = ui.view.s, duration = CAMERA_FLIGHT_MS): void {
  if (![x, y, zoom].every(Number.isFinite)) return;
  const { cx, cy } = freeAreaCentre();
  const target = viewCentredOn(x, y, zoom, cx, cy);
  if (reducedMotion) {
    cameraTween = null;
    Object.assign(ui.view, target);
    return;
  }
  cameraTween = { from: { ...ui.view }, to: target, t0: performance.now(), dur: duration };
  requestBoardFrame();
}

export function stepCamera(time: number): void {
  if (!cameraTween) return;
  const { cx, cy } = freeAreaCentre();
  const { view, done } = tweenView(cameraTween, time, cx, cy);
  Object.assign(ui.view, view);
  if (done) cameraTween = null;
  else requestBoardFrame();
}

/** A wheel step takes the view back from a flight in progress. */
export function cancelCameraMove(): void {
  cameraTween = null;
}

export function currentCameraView(): CameraView {
  const { cx, cy } = freeAreaCentre();
  const v = ui.view;
  return { x: (cx - v.x) / v.s, y: (cy - v.y) / v.s, s: v.s };
}

function lockedView(): CameraView | null {
  return readCameraView(state.camLock);
}

/** Spectators count as players: the game master guides every view but the own. */
export function isCameraLocked(): boolean {
  return isPlayer() && lockedView() !== null;
}

export function sendCameraView(view: CameraView): void {
  if (session.role === 'local' || session.spectator) return;
  routines.broadcast('cam', { x: view.x, y: view.y, s: view.s, show: true });
}

export function followGmCamera(payload: unknown): void {
  const view = readCameraView(payload);
  if (!isPlayer() || !view) return;
  flyCameraTo(view.x, view.y, view.s, CAMERA_FLIGHT_MS);
}

export function applyCameraLock(): void {
  const locked = isCameraLocked();
  document.body.classList.toggle('cine', locked);
  const view = lockedView();
  if (locked && view) flyCameraTo(view.x, view.y, view.s, CAMERA_LOCK_FLIGHT_MS);
}

/** After a change of the scene or of the whole table: only a lock that changed flies the view. */
export function followCameraLock(): void {
  const lock = JSON.stringify(state.camLock ?? null);
  if (lock === followedLock) return;
  followedLock = lock;
  applyCameraLock();
}

function setLock(view: CameraView | null): void {
  changeTable({ scene: true }, (table) => {
    table.camLock = view;
  });
}

function cameraPanel(): HTMLElement | null {
  return queryElement('#camPanel');
}

export function renderCameraPanel(): void {
  const panel = cameraPanel();
  const body = queryElement('#camBody');
  if (!panel || panel.hidden || !body) return;
  const locked = lockedView() !== null;
  body.innerHTML =
    `<button type="button" class="btn" id="camShow">Montrer ma vue aux joueurs</button>` +
    `<button type="button" class="btn" id="camPick" aria-pressed="${cameraPickMode}">${cameraPickMode ? 'Clique sur la carte…' : '« Regardez ici » : choisir un endroit'}</button>` +
    `<h3>Verrouillage</h3>` +
    `<div class="camlocks"><button type="button" class="pill" data-camlock="1" aria-pressed="${locked}">Vue verrouillée</button>` +
    `<button type="button" class="pill" data-camlock="0" aria-pressed="${!locked}">Vue libre</button></div>` +
    (locked ? `<button type="button" class="btn" id="camUpdate">Imposer ma vue actuelle</button>` : '') +
    `<p class="legend">${LEGEND}</p>`;
}

function showMyView(): void {
  const view = currentCameraView();
  sendCameraView(view);
  if (lockedView()) setLock(view);
  showToast(session.role === 'local' ? 'Vue envoyée (en ligne, les joueurs suivront)' : 'Les joueurs voient ce que tu regardes');
}

function chooseLock(on: boolean): void {
  if (on) {
    const view = currentCameraView();
    setLock(view);
    sendCameraView(view);
    showToast('Vue des joueurs verrouillée');
  } else {
    setLock(null);
    showToast('Vue des joueurs libre');
  }
}

function imposeView(): void {
  const view = currentCameraView();
  setLock(view);
  sendCameraView(view);
  showToast('Vue imposée');
}

function onPanelClick(e: MouseEvent): void {
  const button = (e.target as Element | null)?.closest<HTMLElement>('button');
  if (!button) return;
  if (button.id === 'camShow') showMyView();
  else if (button.id === 'camPick') cameraPickMode = !cameraPickMode;
  else if (button.id === 'camUpdate') imposeView();
  else if (button.dataset.camlock) chooseLock(button.dataset.camlock === '1');
  else return;
  renderCameraPanel();
}

function closeCameraPanel(): void {
  const panel = cameraPanel();
  if (panel) panel.hidden = true;
  cameraPickMode = false;
}

function toggleCameraPanel(): void {
  const panel = cameraPanel();
  if (!panel) return;
  if (panel.hidden) {
    panel.hidden = false;
    for (const id of ['#scenesPanel', '#ambPanel', '#fogPanel']) {
      const other = queryElement(id);
      if (other) other.hidden = true;
    }
    ui.fogBrushMode = false;
    routines.renderScenes();
    routines.renderAmbience();
    routines.renderToolbar();
  } else {
    closeCameraPanel();
  }
  renderCameraPanel();
}

/** While picking, the game master's next left press chooses the spot and goes no further. */
export const cameraPickHandler: ToolHandler = {
  down(_e, p) {
    if (!cameraPickMode || isPlayer()) return false;
    cameraPickMode = false;
    const view = { x: p.x, y: p.y, s: ui.view.s };
    flyCameraTo(view.x, view.y, view.s);
    sendCameraView(view);
    if (lockedView()) setLock(view);
    addPing(p.x, p.y, DEFAULT_PING_COLOR, '');
    renderCameraPanel();
    return true;
  },
  move() {},
  up() {},
};

export function bindCameraPanel(): void {
  queryElement('#camBtn')?.addEventListener('click', toggleCameraPanel);
  queryElement('#camClose')?.addEventListener('click', closeCameraPanel);
  onEscape('panel', () => {
    if (cameraPanel()?.hidden !== false) return false;
    closeCameraPanel();
    return true;
  });
  for (const id of ['#scenesBtn', '#soundBtn', '#fogBtn']) queryElement(id)?.addEventListener('click', closeCameraPanel);
  queryElement('#camBody')?.addEventListener('click', onPanelClick);
}
