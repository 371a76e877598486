// The token record and its sheets live in the table model.
export type { Attack, CharacterSheet, CustomSheet, SheetAbility, SheetItem, StatKey, Token, TokenLayer } from '../model/token';
