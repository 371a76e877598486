// What every declared routine answers while nobody provides it, declared once before any
// feature installs (by the start-up and by the unit tests' set-up).
import { declareFallbacks } from './core/routines';
import { AMBIENCE_FALLBACKS } from './ambience/routines';
import { BOARD_FALLBACKS } from './board/routines';
import { CHARACTERS_FALLBACKS } from './characters/routines';
import { SHEET_FALLBACKS } from './characters/sheetRoutines';
import { COMPENDIUM_FALLBACKS } from './compendium/routines';
import { DEBUG_FALLBACKS } from './debug/routines';
import { DICE_FALLBACKS } from './dice/routines';
import { EFFECTS_FALLBACKS } from './effects/routines';
import { LOBBY_FALLBACKS } from './lobby/routines';
import { MAPS_FALLBACKS } from './maps/routines';
import { RULES_FALLBACKS } from './rules/routines';
import { SYNC_FALLBACKS } from './sync/routines';
import { VISION_FALLBACKS } from './vision/routines';

export function declareAllFallbacks(): void {
  for (const fallbacks of [
    BOARD_FALLBACKS,
    VISION_FALLBACKS,
    MAPS_FALLBACKS,
    DICE_FALLBACKS,
    CHARACTERS_FALLBACKS,
    SHEET_FALLBACKS,
    SYNC_FALLBACKS,
    LOBBY_FALLBACKS,
    RULES_FALLBACKS,
    EFFECTS_FALLBACKS,
    AMBIENCE_FALLBACKS,
    COMPENDIUM_FALLBACKS,
    DEBUG_FALLBACKS,
  ]) {
    declareFallbacks(fallbacks);
  }
}
