export const CREATURE_NAMES: Record<string, string>;
