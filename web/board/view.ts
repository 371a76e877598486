/** Board pan and zoom: screen = world × s + (x, y). */
export interface ViewTransform {
  x: number;
  y: number;
  s: number;
}
