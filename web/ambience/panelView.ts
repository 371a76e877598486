// The ambience panel's markup for the displayed scene and this page's role.
import { escapeHtml } from '../core/helpers';
import type { SceneSound, SoundTrack } from '../model/ambience';
import type { DeepReadonly } from '../model/readonly';
import { customSoundKey, getSoundLibrary, isLibraryAddition, loopList, masterVolume, NEW_LOOP_VOLUME, NEW_TRACK_VOLUME, safeVolume, sfxList, type SoundEntry } from './soundLibrary';
import { readWeather, WEATHER_TYPES } from './weather';

const PLAY_ICON = '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><path d="M7 5l12 7-12 7z"/></svg>';
const PAUSE_ICON = '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><path d="M7 5h3v14H7z M14 5h3v14h-3z"/></svg>';

export interface AmbienceView {
  player: boolean;
  on: boolean;
  edit: boolean;
  sound: DeepReadonly<SceneSound>;
  weather: unknown;
}

const percent = (v: number) => Math.round(v * 100);

function range(vol: string, label: string, value: number, min = 0, disabled = false): string {
  return `<input type="range" min="${min}" max="100" value="${value}" data-vol="${escapeHtml(vol)}" aria-label="${escapeHtml(label)}"${disabled ? ' disabled' : ''}>`;
}

const pill = (attr: string, id: string, label: string, pressed: boolean, extra = '') =>
  `<button type="button" class="pill${extra}" ${attr}="${escapeHtml(id)}" aria-pressed="${pressed}">${label}</button>`;

const mine = (id: string) => (customSoundKey(id) ? ' <span class="mine">perso</span>' : '');

/** The editing buttons of one sound, in customising mode only. */
export function libraryButtons(id: string, edit: boolean): string {
  if (!edit) return '';
  const eid = escapeHtml(id);
  if (isLibraryAddition(id)) return `<button type="button" class="mini" data-libdel="${eid}" title="Supprimer ce son">×</button>`;
  const reset = Object.hasOwn(getSoundLibrary().over, id) ? `<button type="button" class="mini" data-libreset="${eid}" title="Revenir au son d’origine">↺</button>` : '';
  return `<span class="libbtns"><button type="button" class="mini" data-lib="${eid}" title="Remplacer par un fichier">⤒</button>${reset}</span>`;
}

function volumeRow(label: string): string {
  return `<div class="ambrow"><span>${label}</span>${range('master', label, percent(masterVolume()))}<button type="button" data-act="mute">Couper</button></div>`;
}

function loopRow(entry: SoundEntry, sound: DeepReadonly<SceneSound>, edit: boolean): string {
  const on = Object.hasOwn(sound.loops, entry.id);
  const name = escapeHtml(entry.name);
  const value = on ? percent(safeVolume(sound.loops[entry.id], NEW_LOOP_VOLUME)) : percent(NEW_LOOP_VOLUME);
  return `<div class="ambrow">${pill('data-loop', entry.id, name + mine(entry.id), on)}${range('loop:' + entry.id, 'Volume ' + entry.name, value, 0, !on)}${libraryButtons(entry.id, edit)}</div>`;
}

function trackRow(track: DeepReadonly<SoundTrack>): string {
  const id = escapeHtml(track.id);
  const name = escapeHtml(track.name);
  const play = track.playing
    ? `<button type="button" class="mini" data-tplay="${id}" title="Pause">${PAUSE_ICON}</button>`
    : `<button type="button" class="mini" data-tplay="${id}" title="Lecture">${PLAY_ICON}</button>`;
  return (
    `<div class="ambrow trk">${play}<span class="tname" title="${name}">${name}</span>` +
    `<button type="button" class="pill small" data-tloop="${id}" aria-pressed="${track.loop !== false}" title="Lecture en boucle">Boucle</button>` +
    range('trk:' + track.id, 'Volume de ' + track.name, percent(safeVolume(track.vol, NEW_TRACK_VOLUME))) +
    `<button type="button" class="mini" data-tdel="${id}" title="Retirer">×</button></div>`
  );
}

function playerView(on: boolean): string {
  const sound = on ? volumeRow('Volume') : '<button type="button" data-act="on">Activer le son</button>';
  return sound + '<p class="legend">La météo, les ambiances et les musiques sont choisies par le maître du jeu.</p>';
}

function masterView(view: AmbienceView): string {
  const { sound, edit } = view;
  const weather = readWeather(view.weather);
  const out: string[] = [];
  out.push(
    view.on
      ? volumeRow('Volume général')
      : '<button type="button" data-act="on">Activer le son</button><p class="legend">Le navigateur attend un clic de ta part avant de jouer du son.</p>',
  );
  out.push('<h3>Météo</h3><div class="pills">' + WEATHER_TYPES.map((t) => pill('data-weather', t.id, escapeHtml(t.name), t.id === weather.type)).join('') + '</div>');
  if (weather.type !== 'none') out.push(`<div class="ambrow"><span>Intensité</span>${range('weather', 'Intensité de la météo', percent(weather.k), 10)}</div>`);
  out.push(`<div class="ambhead"><h3>Sons d’ambiance</h3>${pill('data-act', 'edit', edit ? 'Terminer' : 'Personnaliser', edit, ' small')}</div>`);
  if (edit) out.push('<p class="legend">Remplace un son par ton propre fichier (mp3, ogg, wav…), ou ajoute les tiens. Les sons personnalisés servent dans toutes les scènes.</p>');
  out.push(loopList().map((entry) => loopRow(entry, sound, edit)).join(''));
  if (edit) out.push('<button type="button" data-act="newloop">+ Ajouter une ambiance</button>');
  out.push('<h3>Effets</h3>');
  if (edit) {
    out.push(sfxList().map((e) => `<div class="ambrow">${pill('data-sfx', e.id, escapeHtml(e.name) + mine(e.id), false)}<span></span>${libraryButtons(e.id, edit)}</div>`).join(''));
    out.push('<button type="button" data-act="newsfx">+ Ajouter un effet</button>');
  } else {
    out.push('<div class="pills sfxgrid">' + sfxList().map((e) => pill('data-sfx', e.id, escapeHtml(e.name) + mine(e.id), false)).join('') + '</div>');
  }
  out.push('<h3>Musiques et sons importés</h3>');
  const tracks = sound.tracks.filter((t) => t && typeof t.id === 'string');
  out.push(tracks.length ? tracks.map(trackRow).join('') : '<p class="legend">Aucun son importé dans cette scène.</p>');
  out.push('<label class="btn" for="soundfile">+ Importer une musique ou un son</label>');
  out.push('<p class="legend">La météo, les ambiances et les musiques sont propres à chaque scène. Les dés et les portes ont aussi leur bruitage.</p>');
  return out.join('');
}

export function ambienceHtml(view: AmbienceView): string {
  return '<h2>Ambiance</h2>' + (view.player ? playerView(view.on) : masterView(view));
}
