#pragma once
// What the machine offers the web view for drawing.

namespace tessarine {

// Whether a graphics device with a render node is present. Without one, OpenGL falls back to a
// software rasteriser that compiles every shader on the processor: there the web view's
// composited drawing held the page's first frame back by seconds, and drawing on the processor
// alone is the quicker path.
bool hasHardwareRenderer();

}  // namespace tessarine
