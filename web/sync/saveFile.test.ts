import { describe, expect, it } from 'vitest';
import { exportedText } from './backupsPanel';
import { assetKeysOf, downloadedText, fileSlug, formatBackupDate, NOT_A_SAVE_TEXT, SAVE_FORMAT, portraitHolders, readSaveText, saveFileName } from './saveFile';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('fileSlug', () => {
  it.each([
    ['Les Ombres d’Étéla', 'les-ombres-d-etela'],
    ['Partie locale', 'partie-locale'],
    ['', 'partie'],
    ['—·—', 'partie'],
    ['  Crâne & Cœur !! ', 'crane-c-ur'],
    ['../../etc/passwd', 'etc-passwd'],
    ['Ça_va 2', 'ca-va-2'],
  ])('%j gives %j', (name, slug) => expect(fileSlug(name)).toBe(slug));

  it('names the file after the slug and the export’s UTC day', () => {
    expect(saveFileName('Les Ombres d’Étéla', new Date('2026-03-04T23:30:00Z'))).toBe('les-ombres-d-etela-2026-03-04.tessarine.json');
  });
});

describe('readSaveText', () => {
  const file = (fields: Record<string, unknown>) => JSON.stringify({ format: 'tessarine-box', version: 1, name: 'Crypte', state: { tokens: [] }, assets: {}, ...fields });

  it.each([
    ['another format', file({ format: 'autre' })],
    ['no format', file({ format: undefined })],
    ['no state', file({ state: undefined })],
    ['a state without tokens', file({ state: { maps: [] } })],
    ['tokens that are no list', file({ state: { tokens: {} } })],
    ['a list', '[1,2]'],
  ])('refuses %s', (_case, text) => {
    expect(() => readSaveText(text)).toThrow(NOT_A_SAVE_TEXT);
  });

  it('refuses what is no JSON with the parser’s error', () => {
    expect(() => readSaveText('{"format":')).toThrow(SyntaxError);
  });

  it('reads the legacy format', () => {
    expect(readSaveText(file({ format: 'orvande' })).name).toBe('Crypte');
  });

  it('keeps only picture and sound files under plain keys', () => {
    const assets = {
      'img1:a_b-c': PNG,
      snd2: 'data:audio/ogg;base64,T2dn',
      vid3: 'data:video/webm;base64,GkXf',
      '../escape': PNG,
      'sp ace': PNG,
      html: 'data:text/html,<script>alert(1)</script>',
      js: 'javascript:alert(1)',
      remote: 'https://example.test/a.png',
      num: 12,
    };
    expect(Object.keys(readSaveText(file({ assets })).assets)).toEqual(['img1:a_b-c', 'snd2', 'vid3']);
    expect(readSaveText(file({ assets: 'nope' })).assets).toEqual({});
  });

  it('repairs the journal: titles cut, unknown visibility private, wrong types emptied', () => {
    const journal = [
      { title: 'x'.repeat(300), body: 'b', visibility: 'all', created_at: '2026-01-01', updated_at: '2026-01-02' },
      { title: 7, body: null, visibility: 'public' },
      'not an entry',
    ];
    expect(readSaveText(file({ journal })).journal).toEqual([
      { title: 'x'.repeat(120), body: 'b', visibility: 'all', created_at: '2026-01-01', updated_at: '2026-01-02' },
      { title: 'Sans titre', body: '', visibility: 'gm', created_at: '', updated_at: '' },
    ]);
    const local = readSaveText(file({ state: { tokens: [], journal: [{ id: 'j1', title: 'y'.repeat(200), visibility: 'tous' }] } }));
    expect(local.state.journal).toMatchObject([{ id: 'j1', title: 'y'.repeat(120), visibility: 'gm' }]);
  });

  it('gives a name that is text', () => {
    expect(readSaveText(file({ name: { toString: 1 } })).name).toBe('Partie locale');
    expect(readSaveText(file({ name: '<img src=x onerror=alert(1)>' })).name).toBe('<img src=x onerror=alert(1)>');
  });
});

describe('a table’s files', () => {
  const table = {
    scene: 'sc1',
    maps: [{ key: 'img1' }, { key: 'img2' }],
    backdrop: 'bk9',
    sound: { tracks: [{ key: 'snd1' }] },
    tokens: [{ id: 1, img: 'a' }],
    roster: [{ id: 3 }],
    scenes: [
      { id: 'sc1', name: 'ici' },
      { id: 'sc2', maps: [{ key: 'img2' }, { key: 'img3' }], backdrop: true, sound: { tracks: [{ key: 'snd2' }] }, tokens: [{ id: 2 }] },
    ],
    soundLib: { over: { cave: { key: 'lib1' } }, loops: [{ key: 'lib2' }], sfx: [{ key: 'lib3' }] },
  };

  it('are listed once each, the displayed scene first, then the sound library', () => {
    expect(assetKeysOf(table)).toEqual(['img1', 'img2', 'bk9', 'snd1', 'img3', 'backdrop', 'snd2', 'lib1', 'lib2', 'lib3']);
    expect(assetKeysOf({ tokens: [], maps: 'x', soundLib: null })).toEqual([]);
  });

  it('portraits are held by the tokens of every scene and of the reserve', () => {
    expect(portraitHolders(table).map((t) => t.id)).toEqual([1, 2, 3]);
  });
});

describe('texts', () => {
  it('says the size in Mo with a decimal comma', () => {
    expect(downloadedText(1.45 * 1024 * 1024)).toBe('Fichier téléchargé (1,4 Mo).');
  });
  it('dates a version in French', () => {
    expect(formatBackupDate(new Date(2026, 11, 14, 21, 5))).toBe('14 décembre à 21:05');
    expect(formatBackupDate('nonsense')).toBe('');
  });
  it.each([
    ['a dated file', new Date(2026, 11, 14, 21, 5).toISOString(), 'Exportée le 14 décembre à 21:05.'],
    ['a file without its date', '', 'Date d’export inconnue.'],
    ['a file with a broken date', 'hier', 'Date d’export inconnue.'],
  ])('tells when %s was exported', (_case, exportedAt, text) => {
    expect(exportedText(readSaveText(JSON.stringify({ format: SAVE_FORMAT, exportedAt, state: { tokens: [] } })))).toBe(text);
  });
});
