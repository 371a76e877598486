// Invitation codes and links: drawing a code, and reading one back out of what a user pasted.

/** Lower-case letters without i, l and o, then the digits 2 to 9: nothing to misread aloud. */
export const INVITE_ALPHABET = 'abcdefghjkmnpqrstuvwxyz23456789';
export const INVITE_CODE_LENGTH = 6;

/** Six characters from the cryptographic random source. */
export function newInviteCode(random: (bytes: Uint8Array) => Uint8Array = (b) => crypto.getRandomValues(b)): string {
  const bytes = random(new Uint8Array(INVITE_CODE_LENGTH));
  return Array.from(bytes, (byte) => INVITE_ALPHABET[byte % INVITE_ALPHABET.length]).join('');
}

/** The address that brings a player to the campaign with this code. */
export function inviteLinkFor(code: string, location: { origin: string; pathname: string } = window.location): string {
  return `${location.origin}${location.pathname}?join=${code}`;
}

/** A pasted escape that does not decode is kept as typed. */
function decodeLoosely(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The code ends at the next parameter, fragment or blank, so a link with more after it still works.
const JOIN_PARAM = /[?&]join=([^&#\s]+)/g;

/**
 * What follows the last "join=" of a link, up to the next "&", "#" or blank, decoded; the whole
 * text when it carries no such parameter.
 */
export function inviteFromText(text: string): string {
  const trimmed = text.trim();
  const matches = [...trimmed.matchAll(JOIN_PARAM)];
  const last = matches.at(-1);
  return last ? decodeLoosely(last[1]) : trimmed;
}

/** The code to send: the invitation read from the text, letters and digits only, case kept. */
export function cleanInviteCode(text: string): string {
  return inviteFromText(text).replace(/[^A-Za-z0-9]/g, '');
}

const INVITE_FORM = new RegExp(`^[${INVITE_ALPHABET}]{${INVITE_CODE_LENGTH}}$`);

/**
 * Whether some campaign could have this code: every code is six characters of the alphabet, in
 * either case. Only a signed-in user may ask the server whether one does (its wrong guesses are
 * counted against his account), so a guest's code is checked this far, before the sign-up.
 */
export function isPossibleInviteCode(text: string): boolean {
  return INVITE_FORM.test(cleanInviteCode(text).toLowerCase());
}
