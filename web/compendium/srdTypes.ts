// The records of the two SRD files the compendium fetches ("/srd/sorts.json", "/srd/objets.json").

/** A spell. */
export interface SrdSpell {
  /** "sp-" + the English name in lower case with hyphens. */
  id: string;
  /** French name. */
  n: string;
  /** English name, searched. */
  en: string;
  /** 0 for a cantrip. */
  lvl: number;
  /** School, in French. */
  sch: string;
  /** Casting time. */
  ct: string;
  /** Range. */
  rg: string;
  /** Components ("V S M"). */
  cmp: string;
  /** Material components. */
  mat?: string;
  /** Duration. */
  dur: string;
  /** Concentration. */
  conc?: boolean;
  /** Ritual. */
  rit?: boolean;
  /** Classes that have it, in French. */
  cls: string[];
  /** Saving throw ability key. */
  save?: string;
  /** Half damage on a successful save. */
  half?: boolean;
  /** "distance" or "corps à corps": the spell makes an attack roll. */
  atk?: string;
  /** Area ("sphère de 6 m"). */
  aoe?: string;
  /** Damage: dice (" + MOD" for healing), type ("soins" heals), per-level tables not read here. */
  dmg?: { dice: string; type?: string; slot?: Record<string, string>; cl?: Record<string, string> };
  /** Casting at higher levels. */
  hl?: string;
  /** Paragraphs separated by a blank line. */
  desc: string;
}

/** An item of equipment ("it-") or a magic item ("mi-"). */
export interface SrdItem {
  id: string;
  /** Name: French, English for magic items. */
  n: string;
  /** English name, searched. */
  en?: string;
  /** "Arme", "Armure", "Équipement d'aventurier", "Outils", "Montures et véhicules" or "Objet magique". */
  cat: string;
  /** Sub-category; the rarity (English) for magic items. */
  sub?: string;
  /** Price ("5 po"). */
  cost?: string;
  /** Kilograms, decimal comma. */
  kg?: string;
  /** Damage dice. */
  dmg?: string;
  /** Two-handed damage dice of a versatile weapon. */
  dmg2?: string;
  /** Damage type. */
  dt?: string;
  /** Weapon properties. */
  props?: string[];
  /** Range of ranged and thrown weapons ("24/96 m"). */
  rg?: string;
  /** Armour class of an armour (the shield: 2). */
  ac?: number;
  /** Cap on the DEX modifier added: 99 no cap; absent no DEX. */
  acdex?: number;
  /** Disadvantage on Stealth. */
  stealth?: 1;
  /** Strength required. */
  strmin?: number;
  desc?: string;
  /** The text is in English. */
  vo?: 1;
}

export type SrdRecord = SrdSpell | SrdItem;
