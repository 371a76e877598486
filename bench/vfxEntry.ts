// The area-effect engine and the token effects alone, bundled into a blank page, where
// `window.vfxBench` drives them.
import { state } from '../web/core/state';
import { drawVfx } from '../web/effects/engine';
import { engine, playVfx } from '../web/effects/effectPlays';
import { drawTokenEffectsOver, drawTokenEffectsUnder } from '../web/effects/tokenEffectDraw';
import { tokenParticleStates } from '../web/effects/tokenParticles';

Object.assign(window, { vfxBench: { state, drawVfx, engine, playVfx, drawTokenEffectsUnder, drawTokenEffectsOver, tokenParticleStates } });
