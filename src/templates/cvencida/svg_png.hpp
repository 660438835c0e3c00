#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace cvencida {

// Rasterises an SVG document onto a transparent width x height RGBA canvas and
// returns it as PNG bytes. The view box is stretched onto the canvas with each
// axis scaled on its own, so the aspect ratio is not kept. A document that does
// not parse, or a canvas that cannot be made or encoded, gives an error.
base::Result<std::string> RenderSVGToPNG(std::string_view svg, int width, int height);

}  // namespace cvencida
