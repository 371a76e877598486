/// <reference types="vite/client" />
interface ImportMetaEnv {
  readonly VITE_LIVE_SITE_URL?: string;
  readonly VITE_SHELL_ORIGIN?: string;
  readonly VITE_BACKEND_URL?: string;
  readonly VITE_PUBLISHABLE_KEY?: string;
  readonly VITE_DOWNLOAD_URL?: string;
}
