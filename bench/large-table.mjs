// The large campaign the save and received-table benchmarks share: 300 tokens with full sheets
// and 2,000 walls on the displayed scene, 19 other scenes of 15 tokens and 100 walls, 20 tokens
// in reserve; a third of the tokens belong to players. Plain data, before the table's repair.
export function largeTable() {
  const skills = ['acrobaties', 'arcanes', 'athletisme', 'discretion', 'dressage', 'escamotage', 'histoire', 'intimidation', 'intuition', 'investigation', 'medecine', 'nature', 'perception', 'persuasion', 'religion', 'representation', 'survie', 'tromperie'];
  let nextId = 1;
  const sheet = (i) => ({
    cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], sub: 'Champion', level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 12 + (i % 8), speed: 9,
    stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 },
    saves: { for: true, con: true },
    skills: Object.fromEntries(skills.map((k, n) => [k, n % 3])),
    attacks: [
      { name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' },
    ],
    coins: { po: 12, pa: 30 },
    feats: 'Second souffle.',
    inv: 'Cotte de mailles, bouclier.',
    notes: 'Ancien garde du port.',
  });
  const token = (i, x, y) => ({
    id: nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 2, vision: 18, hidden: i % 10 === 0,
    ...(i % 3 === 0 ? { owner: 'u' + (i % 5), pj: true } : {}),
    conds: i % 4 === 0 ? ['empoisonne'] : [], sheet: sheet(i),
  });
  const walls = (n) => Array.from({ length: n }, (_, i) => ({ id: 'w' + i, x1: i * 8, y1: (i * 13) % 900, x2: i * 8 + 64, y2: (i * 13) % 900 + 32 }));
  const sceneContent = (tokens, wallCount) => ({
    maps: [{ id: 't1', key: 'img1', kind: 'img', name: 'Carte', x: 0, y: 0, w: 2048, h: 2048, scale: 1 }],
    walls: walls(wallCount), doors: [], sources: [], marks: [], revealed: {}, tokens,
    order: tokens.slice(0, 8).map((t) => ({ id: t.id, v: 10 })), turn: 2, round: 3, ambient: 0.4, backdrop: false, fog: true,
    weather: { type: 'none', k: 0.6 }, sound: { loops: {}, tracks: [] },
  });
  const shown = sceneContent(Array.from({ length: 300 }, (_, i) => token(i, i % 30, Math.floor(i / 30))), 2000);
  const scenes = [{ id: 'sc1', name: 'Le port', pjPos: {}, view: null }];
  for (let s = 2; s <= 20; s++) {
    scenes.push({ id: 'sc' + s, name: 'Scène ' + s, pjPos: {}, view: null, ...sceneContent(Array.from({ length: 15 }, (_, i) => token(i, i, s)), 100) });
  }
  const roster = Array.from({ length: 20 }, (_, i) => token(i, 0, 0));
  return { ...shown, scenes, scene: 'sc1', partyScene: 'sc1', roster, nextId, soundLib: { over: {}, loops: [], sfx: [] } };
}
