// Rules terms in French: the words the table's own panels use, not always the dataset's.
export const DAMAGE_TYPES = {
  acid: 'acide', bludgeoning: 'contondant', cold: 'froid', fire: 'feu', force: 'force', lightning: 'foudre',
  necrotic: 'nécrotique', piercing: 'perforant', poison: 'poison', psychic: 'psychique', radiant: 'radiant',
  slashing: 'tranchant', thunder: 'tonnerre',
};

export const ABILITY_KEYS = { str: 'for', dex: 'dex', con: 'con', int: 'int', wis: 'sag', cha: 'cha' };

export const SKILL_KEYS = {
  acrobatics: 'acrobaties', arcana: 'arcanes', athletics: 'athletisme', stealth: 'discretion', 'animal-handling': 'dressage',
  'sleight-of-hand': 'escamotage', history: 'histoire', intimidation: 'intimidation', insight: 'intuition',
  investigation: 'investigation', medicine: 'medecine', nature: 'nature', perception: 'perception', persuasion: 'persuasion',
  religion: 'religion', performance: 'representation', survival: 'survie', deception: 'tromperie',
};

export const CREATURE_TYPES = {
  beast: 'Bête', humanoid: 'Humanoïde', dragon: 'Dragon', monstrosity: 'Monstruosité', fiend: 'Fiélon', undead: 'Mort-vivant',
  elemental: 'Élémentaire', giant: 'Géant', 'swarm of Tiny beasts': 'Nuée de bêtes', construct: 'Créature artificielle',
  plant: 'Plante', fey: 'Fée', celestial: 'Céleste', aberration: 'Aberration', ooze: 'Vase',
};

export const TYPE_COLOURS = {
  Bête: '#6e5a42', Humanoïde: '#5a4a3a', Dragon: '#8a2a1e', Monstruosité: '#6b4a2e', Fiélon: '#7a1e1e', 'Mort-vivant': '#8a8f80',
  Élémentaire: '#3a6a8a', Géant: '#5b3a7a', 'Nuée de bêtes': '#6b5a4a', 'Créature artificielle': '#7a7a80', Plante: '#3f6a35',
  Fée: '#5a8a5a', Céleste: '#c9b45a', Aberration: '#6a4a8a', Vase: '#4f6b35',
};

export const SIZE_CELLS = { Tiny: 1, Small: 1, Medium: 1, Large: 2, Huge: 3, Gargantuan: 3 };

export const SPEED_MODES = { swim: 'nage', fly: 'vol', climb: 'escalade', burrow: 'creusement' };

export const SCHOOLS_FIXED = { Necromancie: 'Nécromancie' };

export const CLASSES_FIXED = { Druidee: 'Druide' };

export const AREA_SHAPES = { sphere: 'sphère', cube: 'cube', line: 'ligne', cone: 'cône', cylinder: 'cylindre' };

export const SPELL_ATTACKS = { 'à distance': 'distance', mélée: 'corps à corps' };

/** Casting times left in English or misspelt by the translation. */
export const CASTING_TIMES_FIXED = { '1 reaction': '1 réaction', '12 hours': '12 heures' };

export const COIN_UNITS = { pp: 'pp', gp: 'po', ep: 'pe', sp: 'pa', cp: 'pc' };

export const ITEM_CATEGORIES = {
  Weapon: 'Arme', Armor: 'Armure', 'Adventuring Gear': 'Équipement d\'aventurier', Tools: 'Outils',
  'Mounts and Vehicles': 'Montures et véhicules',
};

export const WEAPON_CLASSES = { Simple: 'Arme courante', Martial: 'Arme de guerre' };
export const WEAPON_RANGES = { Melee: 'corps à corps', Ranged: 'à distance' };
export const ARMOUR_CLASSES = { Light: 'Armure légère', Medium: 'Armure intermédiaire', Heavy: 'Armure lourde', Shield: 'Armure bouclier' };

export const GEAR_CLASSES = {
  'Standard Gear': 'Équipement standard', Ammunition: 'Munitions', 'Holy Symbols': 'Symboles sacrés',
  'Arcane Foci': 'Focaliseurs arcaniques', 'Druidic Foci': 'Focaliseurs druidiques', Kits: 'Kits',
  'Equipment Packs': 'Paquetages', "Artisan's Tools": 'Outils d\'artisan', 'Gaming Sets': 'Jeux',
  'Musical Instrument': 'Instruments de musique', 'Other Tools': 'Autres outils',
  'Mounts and Other Animals': 'Montures et autres animaux', 'Tack, Harness, and Drawn Vehicles': 'Harnachement et véhicules à traction',
  'Waterborne Vehicles': 'Véhicules marins',
};

export const WEAPON_PROPERTIES = {
  ammunition: 'Munition', finesse: 'Finesse', heavy: 'Lourde', light: 'Légère', loading: 'Chargement', reach: 'Allonge',
  special: 'Spécial', thrown: 'Lancer', 'two-handed': 'À deux mains', versatile: 'Polyvalente', monk: 'Moine',
};

/** Names of the creatures' attacks. */
export const ATTACK_NAMES = {
  'Acid Breath': 'Souffle d’acide', 'Acid Spray': 'Jet d’acide', Battleaxe: 'Hache d’armes', Beak: 'Bec', Beaks: 'Becs',
  Beard: 'Barbe', Bite: 'Morsure', Bites: 'Morsures', 'Blood Drain': 'Absorption de sang', Chain: 'Chaîne', Claw: 'Griffe',
  'Claw (Bite in Beast Form)': 'Griffe (morsure sous forme animale)', 'Claw (Fiend Form Only)': 'Griffe (forme de fiélon uniquement)',
  'Claw (Oni Form Only)': 'Griffe (forme d’oni uniquement)', Claws: 'Griffes', 'Claws (Hag Form Only)': 'Griffes (forme de guenaude uniquement)',
  Club: 'Gourdin', 'Cold Breath': 'Souffle de froid', Constrict: 'Constriction', Crush: 'Écrasement', Dagger: 'Dague',
  'Draining Kiss': 'Baiser drainant', Engulf: 'Engloutissement', 'Fire Breath': 'Souffle de feu', Fist: 'Poing', Fork: 'Fourche',
  'Frost Breath': 'Souffle de givre', Glaive: 'Coutille', Gore: 'Coup de corne', Greataxe: 'Hache à deux mains', Greatclub: 'Massue',
  Greatsword: 'Épée à deux mains', 'Hand Crossbow': 'Arbalète de poing', Harpoon: 'Harpon', 'Heavy Club': 'Gourdin lourd',
  'Heavy Crossbow': 'Arbalète lourde', Hooves: 'Sabots', Horn: 'Corne', Horns: 'Cornes', 'Hurl Flame': 'Jet de flammes',
  'Ink Cloud': 'Nuage d’encre', 'Intoxicating Touch': 'Contact enivrant', Javelin: 'Javeline', 'Life Drain': 'Absorption de vie',
  'Light Crossbow': 'Arbalète légère', 'Lightning Breath': 'Souffle de foudre', 'Lightning Storm': 'Tempête de foudre',
  'Lightning Strike': 'Frappe de foudre', Longbow: 'Arc long', Longsword: 'Épée longue', Mace: 'Masse d’armes',
  Maul: 'Maillet d’armes', Morningstar: 'Morgenstern', 'Paralyzing Touch': 'Contact paralysant', Pike: 'Pique', Pincer: 'Pince',
  'Poison Breath': 'Souffle empoisonné', 'Poisoned Dart': 'Fléchette empoisonnée', Pseudopod: 'Pseudopode',
  Quarterstaff: 'Bâton', Rake: 'Lacération', Ram: 'Bélier', Rapier: 'Rapière', Rock: 'Rocher', 'Rotting Fist': 'Poing putréfiant',
  'Rotting Touch': 'Contact putréfiant', Scimitar: 'Cimeterre', 'Shield Bash': 'Coup de bouclier', Shock: 'Décharge',
  Shortbow: 'Arc court', Shortsword: 'Épée courte', Slam: 'Coup', 'Slaying Longbow': 'Arc long tueur', Sling: 'Fronde',
  Smother: 'Étouffement', 'Snake Hair': 'Chevelure de serpents', Spear: 'Lance', 'Spiked Bone Club': 'Gourdin d’os clouté',
  'Spiked Shield': 'Bouclier à pointes', 'Spit Poison': 'Crachat de poison', 'Steam Breath': 'Souffle de vapeur', Sting: 'Dard',
  'Sting (Bite in Beast Form)': 'Dard (morsure sous forme animale)', Stinger: 'Aiguillon', Stomp: 'Piétinement',
  'Strength Drain': 'Absorption de force', Swallow: 'Avaler', Sword: 'Épée', Tail: 'Queue', 'Tail Spike': 'Pointe caudale',
  'Tail Stinger': 'Dard caudal', Talons: 'Serres', Tendril: 'Vrille', Tentacle: 'Tentacule', Tentacles: 'Tentacules',
  Touch: 'Contact', Tusk: 'Défense', Tusks: 'Défenses', 'Unarmed Strike': 'Coup à mains nues', 'War Pick': 'Pic de guerre',
  Warhammer: 'Marteau de guerre', Web: 'Toile', Whelm: 'Submersion', Whip: 'Fouet', 'Withering Touch': 'Contact flétrissant',
};

export const CONDITIONS = {
  blinded: 'aveuglé', charmed: 'charmé', deafened: 'assourdi', exhaustion: 'épuisement', frightened: 'effrayé',
  grappled: 'agrippé', incapacitated: 'neutralisé', invisible: 'invisible', paralyzed: 'paralysé', petrified: 'pétrifié',
  poisoned: 'empoisonné', prone: 'à terre', restrained: 'entravé', stunned: 'étourdi', unconscious: 'inconscient',
};
