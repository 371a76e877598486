// What the sheet window and the quick view remember while the page lives; never saved.

export const SHEET_SECTIONS_OPEN_AT_START = ['actions', 'carac', 'comp'];

export const sheetUi = {
  /** The window is reduced to the dock button. */
  sheetMinimized: false,
  /** Open state of the collapsible sections by key, the same for every token. */
  sheetSectionsOpen: Object.fromEntries(SHEET_SECTIONS_OPEN_AT_START.map((k) => [k, true])) as Record<string, boolean>,
  /** Index of the attack whose editor is open, −1 for none. */
  editedAttackIndex: -1,
  editedItemIndex: -1,
  openItemIndex: -1,
  editedAbilityIndex: -1,
  openAbilityIndex: -1,
  conditionPickerOpen: false,
  /** The token rendered last: a rebuild of the same one keeps the scroll positions. */
  lastRenderedId: null as number | null,
};

/** Everything a newly opened sheet starts without: no editor open, nothing unfolded. */
export function resetSheetEditors(): void {
  sheetUi.editedAttackIndex = -1;
  sheetUi.editedItemIndex = -1;
  sheetUi.openItemIndex = -1;
  sheetUi.editedAbilityIndex = -1;
  sheetUi.openAbilityIndex = -1;
  sheetUi.conditionPickerOpen = false;
}
