// Records of the ambience live in the table model; the page-side records live beside their code.
export type { CustomSound, SceneSound, SoundLibrary, SoundTrack, WeatherState, WeatherType } from '../model/ambience';
export type { LoopHandle } from './soundEngine';
export type { WeatherParticle } from './weather';
export type { LibraryImport } from './soundFiles';
