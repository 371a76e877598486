// Records of this subsystem that the table state holds; refined where they are drawn and edited.

export interface InitiativeEntry {
  [field: string]: unknown;
}
