export const DATA: string;
export const OUTPUTS: { spells: string; items: string; creatures: string };
export function metres(feet: number): string;
export function ratingText(cr: number): string;
export function levelForRating(cr: number): number;
export function convertSpells(): unknown[];
export function convertItems(): unknown[];
export function convertCreatures(): unknown[];
