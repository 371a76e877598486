// Records of this subsystem that the table state holds; refined where they are drawn and edited.

export interface Wall {
  [field: string]: unknown;
}

export interface Door {
  [field: string]: unknown;
}

export interface LightSource {
  [field: string]: unknown;
}

/** Revealed fog cells, named "column,row". */
export type RevealedCells = Record<string, true>;
