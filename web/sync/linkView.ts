// What the connection line under the chat says, from the link's state at a given time. Pure, so
// that every state and role reads the same in tests as on the page.

/** Where the page stands with the campaign's channel. */
export type LinkPhase = 'connecting' | 'up' | 'lost' | 'back';

export interface LinkState {
  phase: LinkPhase;
  /** When the channel was lost (ms since the epoch); null while it is up. */
  lostAt: number | null;
  /** When the client tries again; null when it has not said. */
  retryAt: number | null;
  /** The browser itself says it has no network. */
  browserOffline: boolean;
  /** Chat lines waiting to be sent. */
  queued: number;
}

/** Who reads the line: what a page keeps while offline depends on it. */
export type LinkReader = 'gm' | 'player' | 'spectator';

/** The outline and colour of the line: connected, reconnecting, offline, or just back. */
export type LinkKind = 'up' | 'retry' | 'offline' | 'back' | 'connecting';

export interface LinkView {
  kind: LinkKind;
  text: string;
  /** What is kept meanwhile; empty while connected. */
  detail: string;
}

/** A loss that lasts beyond this is no longer a hiccup: the page says it is offline. */
export const OFFLINE_AFTER_MS = 10_000;
export const RECONNECTED_TEXT = 'reconnecté';

const KEPT_TEXTS: Record<LinkReader, string> = {
  gm: 'Tes changements restent dans ce navigateur et seront enregistrés au retour du serveur.',
  player: 'Tes changements sont gardés et partiront au retour du serveur.',
  spectator: 'La table se remettra à jour au retour du serveur.',
};

function queuedText(queued: number): string {
  if (queued <= 0) return '';
  return queued === 1 ? '1 message en attente d’envoi. ' : `${queued} messages en attente d’envoi. `;
}

function countdown(retryAt: number | null, now: number): string {
  if (retryAt === null || retryAt <= now) return '';
  return ` dans ${Math.ceil((retryAt - now) / 1000)} s`;
}

export function linkView(link: LinkState, reader: LinkReader, now: number): LinkView {
  if (link.phase === 'up') return { kind: 'up', text: 'Connecté', detail: '' };
  if (link.phase === 'back') return { kind: 'back', text: RECONNECTED_TEXT, detail: '' };
  if (link.phase === 'connecting') return { kind: 'connecting', text: 'Connexion au serveur…', detail: '' };
  const detail = queuedText(reader === 'spectator' ? 0 : link.queued) + KEPT_TEXTS[reader];
  const wait = countdown(link.retryAt, now);
  const offline = link.browserOffline || (link.lostAt !== null && now - link.lostAt >= OFFLINE_AFTER_MS);
  if (offline) return { kind: 'offline', text: `Hors ligne · nouvelle tentative${wait || '…'}`, detail };
  return { kind: 'retry', text: `Connexion perdue · reconnexion${wait || '…'}`, detail };
}
