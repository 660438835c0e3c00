#pragma once

#include <string>
#include <string_view>

namespace cvencida {

// The bank's logo: an SVG document with a 203 x 70 view box, built into the program.
std::string_view LogoSVG();

// The logo rasterised at 200 x 60 pixels as a PNG with alpha, made once per process
// on first use. Empty when it could not be rasterised.
const std::string& LogoPNG();

}  // namespace cvencida
