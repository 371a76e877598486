// Build settings of the front end, in one place. Their values come from the .env file at the
// project's root; the environment overrides each at build time through the matching VITE_ variable.

/** The name the page shows in its title and over a local table. */
export const SITE_NAME = 'Mirecrest';

/** Root address of the live site that the desktop window moves to when it answers. */
export const LIVE_SITE_URL: string = import.meta.env.VITE_LIVE_SITE_URL ?? '';

/** The desktop shell serves the embedded page on this origin (custom scheme and host). */
export const SHELL_ORIGIN: string = import.meta.env.VITE_SHELL_ORIGIN ?? '';
/** Name of the global object that the shell injects into its own page. */
export const SHELL_GLOBAL = '__TESSARINE_SHELL__';

/**
 * Address of the backend. "same-origin" means the server that served the page (our own server
 * serves the front end); on the shell's origin, or when the setting is empty, there is no
 * backend and only local play is offered.
 */
const BACKEND_SETTING: string = import.meta.env.VITE_BACKEND_URL ?? '';

export function backendUrl(location: { protocol: string; origin: string } = window.location): string {
  if (BACKEND_SETTING !== 'same-origin') return BACKEND_SETTING;
  return location.protocol === 'http:' || location.protocol === 'https:' ? location.origin : '';
}

/** Publishable (anonymous) key of the backend; public by design. */
export const PUBLISHABLE_KEY: string = import.meta.env.VITE_PUBLISHABLE_KEY ?? '';

/** Address of the desktop application's installer; empty when the site offers none. */
export const DOWNLOAD_URL: string = import.meta.env.VITE_DOWNLOAD_URL ?? '';
