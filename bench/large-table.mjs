// The large campaigns the benchmarks share, plain data before the table's repair. `largeTable`:
// 300 tokens with full sheets and 2,000 walls on the displayed scene, 19 other scenes of 15
// tokens and 100 walls, 20 tokens in reserve. `largeCampaign`: one scene of many tokens and
// walls. A third of the tokens belong to players, a tenth are hidden.
const SKILLS = ['acrobaties', 'arcanes', 'athletisme', 'discretion', 'dressage', 'escamotage', 'histoire', 'intimidation', 'intuition', 'investigation', 'medecine', 'nature', 'perception', 'persuasion', 'religion', 'representation', 'survie', 'tromperie'];

function sheet(i) {
  return {
    cls: ['Guerrier', 'Magicien', 'Roublard', 'Clerc'][i % 4], sub: 'Champion', level: (i % 20) + 1, race: 'Elfe', bg: 'Soldat', ac: 12 + (i % 8), speed: 9,
    stats: { for: 10 + (i % 8), dex: 14, con: 12, int: 10, sag: 13, cha: 8 },
    saves: { for: true, con: true },
    skills: Object.fromEntries(SKILLS.map((k, n) => [k, n % 3])),
    attacks: [
      { name: 'Épée longue', stat: 'for', hit: 0, dmg: '1d8', dbonus: 0, type: 'tranchant' },
    ],
    coins: { po: 12, pa: 30 },
    feats: 'Second souffle.',
    inv: 'Cotte de mailles, bouclier.',
    notes: 'Ancien garde du port.',
  };
}

/** Makes tokens with ids counted from 1 in the order asked. */
function tokenMaker() {
  let nextId = 1;
  const make = (i, x, y) => ({
    id: nextId++, name: `Créature ${i}`, color: '#7d2018', x, y, size: 1, hp: 7, max: 7, init: 2, vision: 18, hidden: i % 10 === 0,
    ...(i % 3 === 0 ? { owner: 'u' + (i % 5), pj: true } : {}),
    conds: i % 4 === 0 ? ['empoisonne'] : [], sheet: sheet(i),
  });
  return { make, next: () => nextId };
}

const walls = (n) => Array.from({ length: n }, (_, i) => ({ id: 'w' + i, x1: i * 8, y1: (i * 13) % 900, x2: i * 8 + 64, y2: (i * 13) % 900 + 32 }));

function sceneContent(tokens, wallCount) {
  return {
    maps: [{ id: 't1', key: 'img1', kind: 'img', name: 'Carte', x: 0, y: 0, w: 2048, h: 2048, scale: 1 }],
    walls: walls(wallCount), doors: [], sources: [], marks: [], revealed: {}, tokens,
    order: tokens.slice(0, 8).map((t) => ({ id: t.id, v: 10 })), turn: 2, round: 3, ambient: 0.4, backdrop: false, fog: true,
    weather: { type: 'none', k: 0.6 }, sound: { loops: {}, tracks: [] },
  };
}

export function largeTable() {
  const tokens = tokenMaker();
  const shown = sceneContent(Array.from({ length: 300 }, (_, i) => tokens.make(i, i % 30, Math.floor(i / 30))), 2000);
  const scenes = [{ id: 'sc1', name: 'Le port', pjPos: {}, view: null }];
  for (let s = 2; s <= 20; s++) {
    scenes.push({ id: 'sc' + s, name: 'Scène ' + s, pjPos: {}, view: null, ...sceneContent(Array.from({ length: 15 }, (_, i) => tokens.make(i, i, s)), 100) });
  }
  const roster = Array.from({ length: 20 }, (_, i) => tokens.make(i, 0, 0));
  return { ...shown, scenes, scene: 'sc1', partyScene: 'sc1', roster, nextId: tokens.next(), soundLib: { over: {}, loops: [], sfx: [] } };
}

/** One scene of `tokenCount` tokens on a grid 40 cells wide, and `wallCount` walls. */
export function largeCampaign(tokenCount, wallCount) {
  const tokens = tokenMaker();
  const shown = sceneContent(Array.from({ length: tokenCount }, (_, i) => tokens.make(i, i % 40, Math.floor(i / 40))), wallCount);
  const scenes = [{ id: 'sc1', name: 'La bataille', pjPos: {}, view: null }];
  return { ...shown, scenes, scene: 'sc1', partyScene: 'sc1', roster: [], nextId: tokens.next(), soundLib: { over: {}, loops: [], sfx: [] } };
}
