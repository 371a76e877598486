import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { OUTPUTS } from './convert.mjs';
import { CREATURE_NAMES } from './fr-creatures.mjs';

const load = (path: string) => JSON.parse(readFileSync(path, 'utf8'));
const spells = load(OUTPUTS.spells);
const items = load(OUTPUTS.items);
const creatures = load(OUTPUTS.creatures);

function countBy<T>(list: T[], key: (x: T) => unknown): Record<string, number> {
  const out: Record<string, number> = {};
  for (const x of list) out[String(key(x))] = (out[String(key(x))] ?? 0) + 1;
  return out;
}

describe('the converted spells', () => {
  it('holds every SRD spell, by level, with the damage and class counts', () => {
    expect(spells).toHaveLength(319);
    expect(Object.values(countBy(spells, (s: { lvl: number }) => s.lvl))).toEqual([24, 49, 54, 42, 31, 37, 31, 20, 16, 15]);
    expect(spells.filter((s: { dmg?: unknown }) => s.dmg)).toHaveLength(76);
    expect(spells.filter((s: { cls: string[] }) => s.cls.includes('Druide'))).toHaveLength(106);
  });

  it('mends the translation faults', () => {
    const text = JSON.stringify(spells);
    for (const fault of ['Druidee', 'Necromancie', '"mélée"', '"1 reaction"', '"12 hours"']) expect(text).not.toContain(fault);
    const schools = new Set(spells.map((s: { sch: string }) => s.sch));
    expect([...schools].sort()).toEqual(['Abjuration', 'Conjuration', 'Divination', 'Enchantement', 'Illusion', 'Nécromancie', 'Transmutation', 'Évocation']);
  });

  it('keeps healing dice with the caster modifier and maps saves to the French keys', () => {
    const cure = spells.find((s: { id: string }) => s.id === 'sp-cure-wounds');
    expect(cure.dmg).toMatchObject({ dice: '1d8 + MOD', type: 'soins' });
    const fireball = spells.find((s: { id: string }) => s.id === 'sp-fireball');
    expect(fireball).toMatchObject({ n: 'Boule de feu', save: 'dex', half: true, aoe: 'sphère de 6 m', dmg: { dice: '8d6', type: 'feu' } });
    expect(new Set(spells.flatMap((s: { save?: string }) => (s.save ? [s.save] : [])))).toEqual(new Set(['dex', 'sag', 'cha', 'con', 'int', 'for']));
  });
});

describe('the converted items', () => {
  it('holds the equipment and the magic items without their variant parents', () => {
    expect(items).toHaveLength(578);
    expect(Object.values(countBy(items, (i: { cat: string }) => i.cat))).toEqual([37, 13, 116, 31, 40, 341]);
    expect(new Set(items.map((i: { id: string }) => i.id)).size).toBe(578);
    expect(items.filter((i: { id: string }) => i.id.startsWith('mi-'))).toHaveLength(341);
  });

  it.each([
    ['it-breastplate', { n: 'Cuirasse', ac: 14, acdex: 2, kg: '10' }],
    ['it-studded-leather-armor', { n: 'Armure de cuir clouté', ac: 12, acdex: 99 }],
    ['it-plate-armor', { n: 'Harnois', ac: 18, stealth: 1, strmin: 15, kg: '32,5' }],
    ['it-shield', { n: 'Bouclier', ac: 2, sub: 'Armure bouclier' }],
    ['it-rapier', { n: 'Rapière', dmg: '1d8', dt: 'perforant', props: ['Finesse'], sub: 'Arme de guerre · corps à corps' }],
    ['it-longbow', { n: 'Arc long', rg: '45/180 m', props: ['Munition', 'Lourde', 'À deux mains'], sub: 'Arme de guerre · à distance' }],
  ])('%s', (id, expected) => {
    const item = items.find((i: { id: string }) => i.id === id);
    expect(item).toMatchObject(expected);
    if (!('acdex' in expected)) expect(item.acdex).toBeUndefined();
  });
});

describe('the converted creatures', () => {
  it('counts by type and size', () => {
    expect(creatures).toHaveLength(334);
    expect(countBy(creatures, (c: { type: string }) => c.type)).toMatchObject({ Bête: 87, Humanoïde: 50, Dragon: 43, Vase: 4 });
    expect(countBy(creatures, (c: { size: number }) => c.size)).toEqual({ 1: 184, 2: 103, 3: 47 });
  });

  it('gives each creature its own French name from our table', () => {
    expect(new Set(creatures.map((c: { name: string }) => c.name)).size).toBe(334);
    for (const c of creatures) expect(c.name).toBe(CREATURE_NAMES[c.id.slice(4) as keyof typeof CREATURE_NAMES]);
  });

  it('shares exactly fourteen names with the built-in creatures', () => {
    const builtins = ['rat géant', 'kobold', 'bandit', 'gobelin', 'squelette', 'zombie', 'loup', 'orc', 'araignée géante', 'goule', 'ours brun', 'chef bandit', 'ogre', 'troll', 'jeune dragon rouge'];
    expect(creatures.filter((c: { name: string }) => builtins.includes(c.name.toLowerCase()))).toHaveLength(14);
  });

  it('converts the aboleth and the zombie', () => {
    const aboleth = creatures.find((c: { id: string }) => c.id === 'srd-aboleth');
    expect(aboleth).toMatchObject({ name: 'Aboleth', fp: '10', type: 'Aberration', ac: 17, hp: '18d10+36', hpAvg: 135, size: 2, vision: 36 });
    expect(aboleth.sheet).toMatchObject({
      level: 9, race: 'FP 10', speed: 3, stats: { for: 21, dex: 9, con: 15, int: 18, sag: 15, cha: 18 },
      saves: { con: true, int: true, sag: true }, skills: { histoire: 2, perception: 2 },
    });
    expect(aboleth.sheet.attacks.map((a: { name: string; dmg: string; type: string }) => [a.name, a.dmg, a.type])).toEqual([
      ['Tentacule', '2d6', 'contondant (+1d12 acide)'],
      ['Queue', '3d6', 'contondant'],
    ]);
    expect(aboleth.sheet.attacks[0].desc).toMatch(/^If the target is a creature/);
    const zombie = creatures.find((c: { id: string }) => c.id === 'srd-zombie');
    expect(zombie).toMatchObject({ fp: '1/4', type: 'Mort-vivant', ac: 8, hp: '3d8+9', hpAvg: 22, size: 1, vision: 18 });
    expect(zombie.sheet).toMatchObject({ speed: 6, saves: { sag: true }, stats: { for: 13, dex: 6, con: 16, int: 3, sag: 6, cha: 5 } });
  });
});
