// Start-up of the script bundle: every module is imported here in start-up order.
import './style/main.css';
import './core/page-start';
import { state, ui } from './core/state';
import './core/helpers-setup';
import { setupLayout } from './core/layout';
import { setupUndo } from './core/undo';
import './core/entry-screens';
import './characters/sheets';
import './board/frame';
import './board/start';
import './vision/setup';
import './maps/setup';
import './dice';
import './sync/profile';
import './sync/local-mode';
import { startRouter } from './core/router';
import { createBackendClient } from './sync/backend';
import { testSeam } from './core/test-seam';

setupLayout();
setupUndo();
if (testSeam) Object.assign(testSeam, { state, ui });
createBackendClient();
startRouter();
