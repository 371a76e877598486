import { describe, expect, it } from 'vitest';
import {
  BAD_DATA_TEXT,
  failureText,
  NO_ANSWER_TEXT,
  NOT_ALLOWED_TEXT,
  OUTDATED_SERVER_TEXT,
  REFUSED_TEXT,
  SERVER_FAULT_TEXT,
  SESSION_ENDED_TEXT,
  serverErrorText,
  UNEXPECTED_TEXT,
  unreadableFileText,
  waitText,
} from './errorTexts';

/** An error as the auth client throws it. */
const authError = (code: string | undefined, status: number, message: string) => Object.assign(new Error(message), { name: 'AuthApiError', code, status });

describe('a server error in the user’s words', () => {
  it.each([
    ['our sign-in throttle', authError('over_request_rate_limit', 429, 'Too many failed sign-ins: try again in 291 seconds.'), undefined, 'Trop de tentatives d’affilée : réessaie dans 5 minutes.'],
    ['a short wait', authError('over_email_send_rate_limit', 429, 'For security purposes, you can only request this after 42 seconds.'), undefined, 'Trop de tentatives d’affilée : réessaie dans 42 secondes.'],
    ['a limit without a wait', authError('over_request_rate_limit', 429, 'Email rate limit exceeded'), undefined, 'Trop de tentatives d’affilée : attends une minute avant de réessayer.'],
    ['a limit known only by its status', { message: 'Too many invitation attempts, try again later', code: 'P0001' }, 429, 'Trop de tentatives d’affilée : attends une minute avant de réessayer.'],
    ['wrong credentials', authError('invalid_credentials', 400, 'Invalid login credentials'), undefined, 'Adresse ou mot de passe incorrect.'],
    ['a taken address', authError('user_already_exists', 422, 'User already registered'), undefined, 'Un compte existe déjà avec cette adresse. Connecte-toi.'],
    ['a short password', authError('weak_password', 422, 'Password should be at least 6 characters'), undefined, 'Le mot de passe doit faire au moins 6 caractères.'],
    ['the auth client finding no server', Object.assign(new Error('Failed to fetch'), { name: 'AuthRetryableFetchError', status: 0 }), undefined, NO_ANSWER_TEXT],
    ['the data client finding no server', { message: 'TypeError: Failed to fetch', details: '', hint: '', code: '' }, 0, NO_ANSWER_TEXT],
    ['the same without its status', { message: 'TypeError: Failed to fetch', details: '', hint: '', code: '' }, undefined, NO_ANSWER_TEXT],
    ['a row rule', { message: 'new row violates row-level security policy', code: '42501' }, 403, NOT_ALLOWED_TEXT],
    ['an expired token', { message: 'JWT expired', code: 'PGRST301' }, 401, SESSION_ENDED_TEXT],
    ['a missing procedure', { message: 'Could not find the function public.clear_chat', code: 'PGRST202' }, 404, OUTDATED_SERVER_TEXT],
    ['a missing table on the hosted server', { message: 'relation "public.library" does not exist', code: '42P01' }, 404, OUTDATED_SERVER_TEXT],
    ['a refused value', { message: 'new row violates check constraint', code: '23514' }, 400, BAD_DATA_TEXT],
    ['an unknown code with a server fault', { message: 'boom', code: 'XX000' }, 500, SERVER_FAULT_TEXT],
    ['an unknown code, no status', { message: 'whatever', code: 'XX999' }, undefined, REFUSED_TEXT],
    ['an English text alone', 'Something went wrong', undefined, REFUSED_TEXT],
  ])('%s', (_case, error, status, text) => expect(serverErrorText(error, status)).toBe(text));

  it.each([
    [1, '1 seconde'],
    [90, '90 secondes'],
    [91, '2 minutes'],
    [291, '5 minutes'],
  ])('a wait of %i s reads "%s"', (seconds, text) => expect(waitText(seconds)).toBe(text));
});

describe('a failure of the page’s own work', () => {
  it.each([
    ['our own French error keeps its text', new Error('ce fichier n’est pas une sauvegarde de Mirecrest'), 'ce fichier n’est pas une sauvegarde de Mirecrest'],
    ['a server error goes by its code', { message: 'permission denied', code: '42501' }, NOT_ALLOWED_TEXT],
    ['a fault of the page is not shown in English', new TypeError('Cannot read properties of undefined (reading \'x\')'), UNEXPECTED_TEXT],
  ])('%s', (_case, error, text) => expect(failureText(error)).toBe(text));

  it('an unreadable JSON file says what was expected, never the parser’s English', () => {
    let thrown: unknown;
    try {
      JSON.parse('{"format": tb');
    } catch (error) {
      thrown = error;
    }
    expect(unreadableFileText(thrown, 'le fichier exporté')).toBe('ce fichier n’est pas du JSON lisible : choisis le fichier exporté.');
  });
});
