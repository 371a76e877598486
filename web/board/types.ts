// Records of the board live in the table model.
export type { CameraView, Mark, TurnPosition } from '../model/board';
