// Build settings of the front end, in one place. Each can be changed at build time through
// the matching VITE_ variable (environment or a .env file at the project's root).

/** Root address of the live site that the desktop window moves to when it answers. */
export const LIVE_SITE_URL: string = import.meta.env.VITE_LIVE_SITE_URL ?? 'https://mirecrest.app/';

/** The desktop shell serves the embedded page on this origin (custom scheme and host). */
export const SHELL_SCHEME = 'tessarine';
export const SHELL_HOST = 'app';
export const SHELL_ORIGIN = `${SHELL_SCHEME}://${SHELL_HOST}`;
/** Name of the global object that the shell injects into its own page. */
export const SHELL_GLOBAL = '__TESSARINE_SHELL__';

/**
 * Address of the backend. By default the page talks to the server that served it (our own
 * server serves the front end); on the shell's origin, or when the setting is empty, there is
 * no backend and only local play is offered.
 */
const BACKEND_SETTING: string = import.meta.env.VITE_BACKEND_URL ?? 'same-origin';

export function backendUrl(location: { protocol: string; origin: string } = window.location): string {
  if (BACKEND_SETTING !== 'same-origin') return BACKEND_SETTING;
  return location.protocol === 'http:' || location.protocol === 'https:' ? location.origin : '';
}

/** Publishable (anonymous) key of the backend; public by design. */
export const PUBLISHABLE_KEY: string = import.meta.env.VITE_PUBLISHABLE_KEY ?? 'sb_publishable_tessarine_local';
