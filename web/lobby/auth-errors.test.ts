import { describe, expect, it } from 'vitest';
import { authErrorText } from './auth-errors';

describe('authErrorText', () => {
  it.each([
    ['rate limit in capitals', 'Email RATE LIMIT exceeded', 'Trop de demandes d’affilée : attends une minute avant de réessayer.'],
    ['security purposes', 'For security purposes, you can only request this after 42 seconds.', 'Trop de demandes d’affilée : attends une minute avant de réessayer.'],
    ['wrong credentials', 'Invalid login credentials', 'Adresse ou mot de passe incorrect.'],
    ['invalid login before password (order)', 'invalid login: wrong password', 'Adresse ou mot de passe incorrect.'],
    ['rate limit before password (order)', 'Password rate limit', 'Trop de demandes d’affilée : attends une minute avant de réessayer.'],
    ['taken address', 'User already registered', 'Un compte existe déjà avec cette adresse. Connecte-toi.'],
    ['short password at sign-up', 'Password should be at least 6 characters.', 'Le mot de passe doit faire au moins 6 caractères.'],
    ['anything else unchanged', 'Unable to validate email address: invalid format', 'Unable to validate email address: invalid format'],
    ['empty', '', ''],
  ])('%s', (_label, text, message) => expect(authErrorText(text)).toBe(message));
});
