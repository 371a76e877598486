// What a failure means to the user, in his own words and with what he can do about it. A server's
// refusal is read from its code and the HTTP status only: the server's own text is English,
// differs between our server and the hosted one, and may change with any release.

export const NO_ANSWER_TEXT = 'Pas de réponse du serveur : vérifie ta connexion internet, puis réessaie.';
export const SESSION_ENDED_TEXT = 'Ta session a expiré : reconnecte-toi, puis réessaie.';
export const NOT_ALLOWED_TEXT = 'Le serveur refuse : tu n’as pas le droit de faire ça ici. Recharge la page si ton rôle a changé.';
export const OUTDATED_SERVER_TEXT = 'Le serveur n’est pas à jour : le MJ doit lancer les derniers scripts du dossier supabase.';
export const SERVER_FAULT_TEXT = 'Le serveur a rencontré une erreur : réessaie dans un moment.';
export const REFUSED_TEXT = 'Le serveur a refusé la demande : réessaie, ou recharge la page.';
export const BAD_DATA_TEXT = 'Le serveur refuse ces données : vérifie ce que tu as saisi, puis réessaie.';
export const UNEXPECTED_TEXT = 'Erreur inattendue : recharge la page, puis réessaie.';
const ONE_MINUTE_S = 60;
/** Below this many seconds a wait reads in seconds, above in minutes. */
const SECONDS_SHOWN_UP_TO = 90;

const TEXT_BY_CODE: Readonly<Record<string, string>> = {
  // Sign-in, sign-up and account (the auth service's codes).
  invalid_credentials: 'Adresse ou mot de passe incorrect.',
  user_already_exists: 'Un compte existe déjà avec cette adresse. Connecte-toi.',
  email_exists: 'Un compte existe déjà avec cette adresse. Connecte-toi.',
  weak_password: 'Le mot de passe doit faire au moins 6 caractères.',
  same_password: 'Choisis un mot de passe différent de l’ancien.',
  email_address_invalid: 'Adresse e-mail non valable : vérifie-la, puis réessaie.',
  validation_failed: 'Adresse e-mail non valable : vérifie-la, puis réessaie.',
  email_not_confirmed: 'Adresse pas encore confirmée : ouvre le mail de confirmation, puis reconnecte-toi.',
  signup_disabled: 'Les inscriptions sont fermées sur ce serveur.',
  email_change_not_supported: 'Ce serveur ne permet pas de changer d’adresse e-mail.',
  session_not_found: SESSION_ENDED_TEXT,
  session_expired: SESSION_ENDED_TEXT,
  refresh_token_not_found: SESSION_ENDED_TEXT,
  refresh_token_already_used: SESSION_ENDED_TEXT,
  bad_jwt: SESSION_ENDED_TEXT,
  // Tables and procedures (database and data-service codes).
  '42501': NOT_ALLOWED_TEXT,
  PGRST301: SESSION_ENDED_TEXT,
  PGRST302: SESSION_ENDED_TEXT,
  PGRST303: SESSION_ENDED_TEXT,
  '23505': 'Cet élément existe déjà : choisis un autre nom ou un autre code.',
  '23502': BAD_DATA_TEXT,
  '23514': BAD_DATA_TEXT,
  '22P02': BAD_DATA_TEXT,
  '22007': BAD_DATA_TEXT,
  '22008': BAD_DATA_TEXT,
  '22001': 'Texte trop long pour le serveur : raccourcis-le, puis réessaie.',
  PGRST116: 'Introuvable sur le serveur : recharge la page.',
  '57014': 'Le serveur a mis trop de temps à répondre : réessaie dans un moment.',
  // A table, a column or a procedure the server does not have yet.
  '42P01': OUTDATED_SERVER_TEXT,
  '42703': OUTDATED_SERVER_TEXT,
  '42883': OUTDATED_SERVER_TEXT,
  PGRST202: OUTDATED_SERVER_TEXT,
  PGRST204: OUTDATED_SERVER_TEXT,
  PGRST205: OUTDATED_SERVER_TEXT,
};

/** Codes of a limit on how often: their text says how long to wait. */
const WAIT_CODES = new Set(['over_request_rate_limit', 'over_email_send_rate_limit', 'over_sms_send_rate_limit']);

interface ErrorFields {
  code?: unknown;
  status?: unknown;
  name?: unknown;
  message?: unknown;
}

function fieldsOf(error: unknown): ErrorFields {
  return error && typeof error === 'object' ? (error as ErrorFields) : {};
}

/** "30 secondes", "5 minutes": a wait in the unit a person counts it in. */
export function waitText(seconds: number): string {
  if (seconds <= SECONDS_SHOWN_UP_TO) return `${seconds} seconde${seconds > 1 ? 's' : ''}`;
  const minutes = Math.ceil(seconds / ONE_MINUTE_S);
  return `${minutes} minutes`;
}

/**
 * The wait the server asked for: the one number of its answer (both servers state it in seconds).
 * Digits only are read, never words.
 */
function secondsToWait(message: unknown): number | null {
  const found = typeof message === 'string' ? /\d+/.exec(message) : null;
  const seconds = found ? Number(found[0]) : NaN;
  return Number.isSafeInteger(seconds) && seconds > 0 ? seconds : null;
}

function tooManyText(message: unknown): string {
  const seconds = secondsToWait(message);
  return seconds === null
    ? 'Trop de tentatives d’affilée : attends une minute avant de réessayer.'
    : `Trop de tentatives d’affilée : réessaie dans ${waitText(seconds)}.`;
}

/**
 * A failure without an answer: the browser's fetch failing (a TypeError), the auth client's
 * retryable fetch error, or the data client's answer of status 0 with an empty code.
 */
function isUnanswered(fields: ErrorFields, status: number | undefined): boolean {
  if (status === 0 || fields.status === 0) return true;
  if (fields.name === 'AuthRetryableFetchError' || fields.name === 'TypeError' || fields.name === 'FetchError') return true;
  return fields.code === '' && status === undefined && fields.status === undefined;
}

function textByStatus(status: number, message: unknown): string {
  if (status === 429) return tooManyText(message);
  if (status === 401) return SESSION_ENDED_TEXT;
  if (status === 403) return NOT_ALLOWED_TEXT;
  if (status === 404) return OUTDATED_SERVER_TEXT;
  if (status === 413) return 'Trop volumineux pour le serveur : allège ce que tu envoies, puis réessaie.';
  if (status >= 500) return SERVER_FAULT_TEXT;
  return REFUSED_TEXT;
}

/**
 * The French text of a server error (an answer's error, a thrown auth error, a failed fetch);
 * `status` is the HTTP status of the answer when the caller has it.
 */
export function serverErrorText(error: unknown, status?: number): string {
  const fields = fieldsOf(error);
  if (isUnanswered(fields, status)) return NO_ANSWER_TEXT;
  const code = typeof fields.code === 'string' ? fields.code : '';
  if (WAIT_CODES.has(code)) return tooManyText(fields.message);
  const known = TEXT_BY_CODE[code];
  if (known) return known;
  const httpStatus = typeof fields.status === 'number' ? fields.status : status;
  if (httpStatus !== undefined && httpStatus > 0) return textByStatus(httpStatus, fields.message);
  return REFUSED_TEXT;
}

/**
 * A failure of the page's own work, which may come from the server: our own errors carry French
 * text already and keep it; a server error is read by its code; anything else (a fault in the
 * page) gets the general text rather than the browser's English.
 */
export function failureText(error: unknown): string {
  const fields = fieldsOf(error);
  if (fields.code !== undefined || fields.status !== undefined || fields.name === 'AuthRetryableFetchError') return serverErrorText(error);
  if (error instanceof Error && error.name === 'Error') return error.message;
  return UNEXPECTED_TEXT;
}

/**
 * Why a file chosen by the user cannot be read: the JSON parser's own message is the browser's
 * English, so a syntax error says what the file should be instead.
 */
export function unreadableFileText(error: unknown, expected: string): string {
  if (error instanceof SyntaxError) return `ce fichier n’est pas du JSON lisible : choisis ${expected}.`;
  return failureText(error);
}
