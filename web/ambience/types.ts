// Records of the ambience live in the table model.
export type { SceneSound, SoundLibrary, WeatherState } from '../model/ambience';
