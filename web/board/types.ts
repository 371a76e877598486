// Records of this subsystem that the table state holds; refined where they are drawn and edited.

export interface Mark {
  [field: string]: unknown;
}

export interface TurnPosition {
  [field: string]: unknown;
}

export interface CameraView {
  [field: string]: unknown;
}
