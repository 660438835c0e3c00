#pragma once

#include <string>

namespace cvencida {

// The logo as a 200 x 60 pixel RGBA PNG, its view box stretched onto the
// canvas, or empty when it cannot be made. Each platform has its own way:
// Linux rasterises LogoSVG() with librsvg; the Windows build, which has no SVG
// rasteriser, holds the picture rasterised at build time (the same size and
// stretch: see this folder's CMakeLists.txt).
std::string MakeLogoPNG();

}  // namespace cvencida
