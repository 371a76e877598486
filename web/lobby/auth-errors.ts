// The backend's sign-in and sign-up refusals, in the words of the form.

const AUTH_ERROR_RULES: readonly [needles: readonly string[], text: string][] = [
  [['rate limit', 'security purposes'], 'Trop de demandes d’affilée : attends une minute avant de réessayer.'],
  [['invalid login'], 'Adresse ou mot de passe incorrect.'],
  [['already registered'], 'Un compte existe déjà avec cette adresse. Connecte-toi.'],
  // The backend's own minimum length at sign-up ends here too, under the form's own message.
  [['password'], 'Le mot de passe doit faire au moins 6 caractères.'],
];

/** The first rule whose phrase the text holds, whatever the case; else the text unchanged. */
export function authErrorText(text: string): string {
  const lower = text.toLowerCase();
  for (const [needles, message] of AUTH_ERROR_RULES) if (needles.some((n) => lower.includes(n))) return message;
  return text;
}
