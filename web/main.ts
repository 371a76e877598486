// Start-up of the script bundle: nothing hooks into the page by being imported; every feature
// installs here, in start-up order.
import './style/main.css';
import { startPage } from './core/page-start';
import { state, ui } from './core/state';
import { session } from './core/session';
import { installHelpers } from './core/helpers-setup';
import { setupLayout } from './core/layout';
import { setupUndo } from './core/undo';
import { startRouter } from './core/router';
import { drawingOnWrite, testSeam } from './core/test-seam';
import { routines } from './core/routines';
import { declareAllFallbacks } from './fallbacks';
import { install as installCharacters } from './characters/install';
import { install as installBoard } from './board/install';
import { install as installVision } from './vision/install';
import { install as installMaps } from './maps/install';
import { install as installMapEditor } from './vision/editorInstall';
import { install as installDice } from './dice/install';
import { install as installSync } from './sync/install';
import { install as installEffects } from './effects/install';
import { install as installAmbience } from './ambience/install';
import { install as installCompendium } from './compendium/install';
import { install as installRules } from './rules/install';
import { install as installLobby } from './lobby/install';
import { createBackendClient } from './sync/backend';
import { installDebugObject } from './debug/debugObject';
import { installTimingWrappers, startDiagnostics } from './core/diagnostics';
import { startWebUpdateWatch } from './core/web-update';

// First, before anything reads browser storage: the in-window mark, then the legacy keys.
startPage();
declareAllFallbacks();
installHelpers();
installCharacters();
installBoard();
installVision();
installMaps();
installMapEditor();
installDice();
installSync();
// Before the effects, which wrap the custom sheet's rolls.
installRules();
installEffects();
installAmbience();
installCompendium();
setupLayout();
setupUndo();
// After the layout: the lobby's buttons of an online table follow its entry.
installLobby();
// A test writes the table past the changes' path: each of its writes draws the board again.
if (testSeam) Object.assign(testSeam, { state: drawingOnWrite(state), ui: drawingOnWrite(ui), session, routines });
installDebugObject();
startRouter(createBackendClient);
startWebUpdateWatch();
startDiagnostics();
installTimingWrappers();
