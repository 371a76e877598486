// Records of the vision geometry and lights live in the table model.
export type { Door, LightKind, LightSource, RevealedCells, Wall } from '../model/vision';
