import { describe, expect, it } from 'vitest';
import { linkView, OFFLINE_AFTER_MS, RECONNECTED_TEXT, type LinkReader, type LinkState } from './linkView';

const NOW = 1_000_000;
const UP: LinkState = { phase: 'up', lostAt: null, retryAt: null, browserOffline: false, queued: 0 };
const LOST: LinkState = { phase: 'lost', lostAt: NOW - 1000, retryAt: NOW + 2400, browserOffline: false, queued: 0 };

describe('the connection line', () => {
  it.each([
    ['joined', UP, 'gm', 'up', 'Connecté', ''],
    ['joining', { ...UP, phase: 'connecting' }, 'player', 'connecting', 'Connexion au serveur…', ''],
    ['back after a loss', { ...UP, phase: 'back' }, 'spectator', 'back', RECONNECTED_TEXT, ''],
    ['lost a moment ago, next try in 2.4 s', LOST, 'player', 'retry', 'Connexion perdue · reconnexion dans 3 s', 'Tes changements sont gardés et partiront au retour du serveur.'],
    ['lost, trying now', { ...LOST, retryAt: NOW }, 'player', 'retry', 'Connexion perdue · reconnexion…', 'Tes changements sont gardés et partiront au retour du serveur.'],
    ['lost, no try announced', { ...LOST, retryAt: null }, 'gm', 'retry', 'Connexion perdue · reconnexion…', 'Tes changements restent dans ce navigateur et seront enregistrés au retour du serveur.'],
    ['lost for long', { ...LOST, lostAt: NOW - OFFLINE_AFTER_MS, retryAt: NOW + 5000 }, 'gm', 'offline', 'Hors ligne · nouvelle tentative dans 5 s', 'Tes changements restent dans ce navigateur et seront enregistrés au retour du serveur.'],
    ['lost with the browser off the network', { ...LOST, browserOffline: true }, 'spectator', 'offline', 'Hors ligne · nouvelle tentative dans 3 s', 'La table se remettra à jour au retour du serveur.'],
    ['lost with one line waiting', { ...LOST, queued: 1 }, 'player', 'retry', 'Connexion perdue · reconnexion dans 3 s', '1 message en attente d’envoi. Tes changements sont gardés et partiront au retour du serveur.'],
    ['lost with three lines waiting', { ...LOST, queued: 3 }, 'gm', 'retry', 'Connexion perdue · reconnexion dans 3 s', '3 messages en attente d’envoi. Tes changements restent dans ce navigateur et seront enregistrés au retour du serveur.'],
  ] as [string, LinkState, LinkReader, string, string, string][])('%s', (_case, link, reader, kind, text, detail) => {
    expect(linkView(link, reader, NOW)).toEqual({ kind, text, detail });
  });
});
