// Start-up of the script bundle: every module is imported here in start-up order.
import './style/main.css';
import './core/state';
import './vision/setup';
import './maps/setup';
