// The one dispatcher of a left press on the board between the features that own a tool: the
// camera pick, the map editor, the map tool, the fog brush, the marks tools and the effect aim.
// Each feature registers one handler at its place; the first handler that answers takes the
// press, and the moves and the release of that gesture go to it alone.

export interface BoardPoint {
  x: number;
  y: number;
}

/**
 * What a handler says of a press: `true` takes it (the gesture's moves and release come back to
 * this handler), `'pan'` takes it but lets the board pan instead (an eraser over nothing), and
 * `false` leaves it to the next handler, then to the board's own gestures.
 */
export type ToolPress = boolean | 'pan';

export interface ToolHandler {
  down(event: PointerEvent, point: BoardPoint): ToolPress;
  move(event: PointerEvent, point: BoardPoint): void;
  up(event: PointerEvent): void;
  /** A right press during the gesture drops what it was drawing; without it the gesture goes on. */
  cancel?(): void;
}

/** Places of the handlers, asked lowest first. */
export const TOOL_HANDLER_ORDER = {
  cameraPick: 100,
  editor: 200,
  mapTool: 300,
  fogBrush: 400,
  marks: 500,
  vfx: 600,
} as const;

interface RegisteredHandler {
  order: number;
  handler: ToolHandler;
}

const handlers: RegisteredHandler[] = [];
let active: ToolHandler | null = null;

/** Adds a handler at its place; handlers of the same place are asked in the order they registered. */
export function registerToolHandler(order: number, handler: ToolHandler): void {
  const at = handlers.findIndex((h) => h.order > order);
  handlers.splice(at < 0 ? handlers.length : at, 0, { order, handler });
}

/** Asks each handler in order; the gesture belongs to the one that takes the press. */
export function toolPointerDown(event: PointerEvent, point: BoardPoint): ToolPress {
  active = null;
  for (const { handler } of handlers) {
    const press = handler.down(event, point);
    if (press === true) active = handler;
    if (press) return press;
  }
  return false;
}

export function toolPointerMove(event: PointerEvent, point: BoardPoint): void {
  active?.move(event, point);
}

export function toolPointerUp(event: PointerEvent): void {
  const handler = active;
  active = null;
  handler?.up(event);
}

/**
 * A right press during a gesture: a handler that can drop what it was making does so and the
 * gesture ends (true); any other gesture (a fog stroke, a dragged light) goes on to its release.
 */
export function toolPointerCancel(): boolean {
  const handler = active;
  if (!handler?.cancel) return false;
  active = null;
  handler.cancel();
  return true;
}
