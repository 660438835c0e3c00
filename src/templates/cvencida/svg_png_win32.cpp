// The Windows build has no SVG rasteriser (librsvg and cairo are not built for
// it): the logo cannot be rasterised there, and the note is printed without it.

#include "templates/cvencida/svg_png.hpp"

namespace cvencida {

base::Result<std::string> RenderSVGToPNG(std::string_view, int, int) {
  return base::Error::Make("svg render: no SVG rasteriser in this build");
}

}  // namespace cvencida
