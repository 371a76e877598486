// The marks' layers alone, for the marks benchmark: bundled and loaded into a page holding one
// canvas, where `window.marksBench` lets the benchmark fill the table and time the layers.
import { state, ui } from '../web/core/state';
import { bindCanvas } from '../web/board/canvas';
import { drawMarks, drawNotes } from '../web/board/markLayers';
import { templateContains, templateEnd, templateOrigin } from '../web/board/markGeometry';

Object.assign(window, { marksBench: { state, ui, bindCanvas, drawMarks, drawNotes, templateContains, templateEnd, templateOrigin } });
