// Records of the board live in the table model.
export type { CameraView, Mark, Ping, TurnPosition } from '../model/board';
