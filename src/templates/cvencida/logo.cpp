#include "templates/cvencida/logo.hpp"

#include <cstddef>

#include "templates/cvencida/svg_png.hpp"

namespace cvencida {

// Generated at build time from assets/logo.svg.
extern const unsigned char kLogoSvg[];
extern const std::size_t kLogoSvgSize;

namespace {

constexpr int kLogoWidthPx = 200;
constexpr int kLogoHeightPx = 60;

}  // namespace

std::string_view LogoSVG() {
  return std::string_view(reinterpret_cast<const char*>(kLogoSvg), kLogoSvgSize);
}

const std::string& LogoPNG() {
  // The logo never changes, so it is rasterised once; a function-local static is
  // initialised exactly once even when several requests arrive together.
  static const std::string png = [] {
    base::Result<std::string> rendered = RenderSVGToPNG(LogoSVG(), kLogoWidthPx, kLogoHeightPx);
    return rendered.ok() ? rendered.value() : std::string();
  }();
  return png;
}

}  // namespace cvencida
