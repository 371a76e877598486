// Start-up of the script bundle: every module is imported here in start-up order.
import './style/main.css';
import './core/state';
import { setupLayout } from './core/layout';
import { setupUndo } from './core/undo';
import './characters/sheets';
import './board/frame';
import './board/start';
import './board/localStandIn';
import './dice';

setupLayout();
setupUndo();
