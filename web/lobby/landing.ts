// The landing page: its links and calls to action, the scroll that opens the veil, the feature
// cards that fade in, the d20 corner and the invitation form.
import { queryElement } from '../core/helpers';
import { JOIN_KEY } from '../core/router';
import { routines } from '../core/routines';
import { session } from '../core/session';
import { reducedMotion } from '../core/state';
import { inviteFromText, isPossibleInviteCode } from './invite-code';
import { UNKNOWN_CODE_TEXT } from './joining';
import { navigateQuery, setMsg, showScreen } from './page';
import { renderChangeList } from '../compendium/changelog';
import { burstVeil, requestVeilFrame, restartVeil, setVeilBase, veilState, veilTargetFor } from './veil';

const SHOWN_BASE = 0.24;
const HOVER_BASE = 0.42;
const SHOWN_DELAY_MS = 500;
const D20_TICK_MS = 65;
const D20_TICKS = 13;

export const D20_VERDICTS = [
  'La chance hésite encore…',
  'Pas terrible. Le destin te regarde de travers.',
  'Honnête. Ça passera, peut-être.',
  'Joli jet ! Les dés sont avec toi.',
  'Superbe ! Ta table va t’envier.',
];

export function landing(): void {
  showScreen('authScreen');
  restartVeil();
  setTimeout(() => setVeilBase(SHOWN_BASE), SHOWN_DELAY_MS);
}

/** The line under the d20 for a final number. */
export function d20Verdict(n: number): { text: string; cls: string } {
  if (n === 20) return { text: '20 naturel ! Réussite critique : le voile se lève en grand.', cls: 'crit' };
  if (n === 1) return { text: '1 naturel… Échec critique. Les runes se taisent.', cls: 'fumble' };
  return { text: `${n} · ${D20_VERDICTS[Math.min(4, Math.floor((n - 1) / 4))]}`, cls: '' };
}

function d20(): number {
  return 1 + Math.floor(Math.random() * 20);
}

function rollLandingD20(): void {
  const button = queryElement('#ld20');
  const face = queryElement('#ld20n');
  const result = queryElement('#ldres');
  if (!button || !face || !result) return;
  button.classList.remove('roll');
  void button.offsetWidth;
  button.classList.add('roll');
  result.className = 'ldres';
  result.textContent = '\u00a0';
  let ticks = 0;
  const timer = setInterval(() => {
    ticks++;
    if (ticks < D20_TICKS) {
      face.textContent = String(d20());
      return;
    }
    clearInterval(timer);
    const n = d20();
    face.textContent = String(n);
    const { text, cls } = d20Verdict(n);
    result.textContent = text;
    if (cls) result.classList.add(cls);
    if (n === 20) burstVeil(90);
  }, D20_TICK_MS);
}

function scrollBehavior(): ScrollBehavior {
  return reducedMotion ? 'auto' : 'smooth';
}

function onLandingClick(event: MouseEvent): void {
  const target = event.target as Element;
  const open = target.closest<HTMLElement>('[data-open]');
  if (open) {
    event.preventDefault();
    if (session.currentUser) window.location.hash = open.dataset.open === 'up' ? 'nouvelle' : 'campagnes';
    else routines.openAuthModal(open.dataset.open ?? 'in');
    return;
  }
  if (target.closest('[data-totop]')) {
    event.preventDefault();
    queryElement('#authScreen')?.scrollTo({ top: 0, behavior: scrollBehavior() });
    return;
  }
  const link = target.closest<HTMLAnchorElement>('a[href^="#l"]');
  if (link) {
    // The fragment stays as it is, so the router is not woken.
    event.preventDefault();
    queryElement(link.getAttribute('href') ?? '')?.scrollIntoView({ behavior: scrollBehavior() });
  }
}

function onLandingScroll(): void {
  const screen = queryElement('#authScreen');
  if (!screen) return;
  veilState.target = veilTargetFor(screen.scrollTop, veilState.base);
  queryElement('#ltop')?.classList.toggle('scrolled', screen.scrollTop > 10);
  requestVeilFrame();
}

function watchFeatureCards(): void {
  const cards = [...document.querySelectorAll<HTMLElement>('.lfeat')];
  cards.forEach((card, i) => (card.style.transitionDelay = `${(i % 3) * 90}ms`));
  if (typeof IntersectionObserver !== 'function') {
    for (const card of cards) card.classList.add('seen');
    return;
  }
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        entry.target.classList.add('seen');
        observer.unobserve(entry.target);
      }
    },
    { root: queryElement('#authScreen'), threshold: 0.15 },
  );
  for (const card of cards) observer.observe(card);
}

function onLandingJoin(event: SubmitEvent): void {
  event.preventDefault();
  const text = queryElement<HTMLInputElement>('#landJoin')?.value.trim() ?? '';
  if (!text) {
    setMsg('#landJoinMsg', 'Colle d’abord le code ou le lien d’invitation.', true);
    return;
  }
  const code = inviteFromText(text);
  if (session.currentUser) {
    setMsg('#landJoinMsg', 'Ouverture de la table…');
    void routines.joinByInvite(code);
    return;
  }
  if (!isPossibleInviteCode(code)) {
    setMsg('#landJoinMsg', UNKNOWN_CODE_TEXT, true);
    return;
  }
  try {
    sessionStorage.setItem(JOIN_KEY, code);
  } catch {
    // The join then waits for the user to paste the code again.
  }
  setMsg('#landJoinMsg', 'Invitation gardée. Connecte-toi ou crée un compte pour entrer à la table.');
  routines.openAuthModal('up', 'Crée ton compte (ou connecte-toi) : tu rejoindras la partie juste après.');
}

export function bindLanding(): void {
  const screen = queryElement('#authScreen');
  screen?.addEventListener('click', onLandingClick);
  screen?.addEventListener('scroll', onLandingScroll, { passive: true });
  queryElement('#heroLocal')?.addEventListener('click', () => navigateQuery('?local=1'));
  const sigil = queryElement('#lbox');
  sigil?.addEventListener('click', () => burstVeil(70));
  sigil?.addEventListener('pointerenter', () => setVeilBase(HOVER_BASE));
  sigil?.addEventListener('pointerleave', () => {
    veilState.base = SHOWN_BASE;
    onLandingScroll();
  });
  queryElement('#ld20')?.addEventListener('click', rollLandingD20);
  queryElement<HTMLFormElement>('#landJoinForm')?.addEventListener('submit', onLandingJoin);
  watchFeatureCards();
  renderChangeList();
}
