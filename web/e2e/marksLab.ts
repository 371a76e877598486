// The marks' layers alone, bundled into a blank page of the test server, where `window.marksLab`
// draws them through their bitmaps or straight, for comparing the pixels of both.
import { state, ui } from '../core/state';
import { bindCanvas } from '../board/canvas';
import { drawMarks, drawNotes } from '../board/markLayers';
import { drawNote, drawStroke, drawTemplate } from '../board/markDraw';

Object.assign(window, { marksLab: { state, ui, bindCanvas, drawMarks, drawNotes, drawNote, drawStroke, drawTemplate } });
