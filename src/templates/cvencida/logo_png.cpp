#include "templates/cvencida/logo_png.hpp"

#include "templates/cvencida/logo.hpp"
#include "templates/cvencida/svg_png.hpp"

namespace cvencida {
namespace {

// The build-time rasterisation for Windows uses the same size.
constexpr int kLogoWidthPx = 200;
constexpr int kLogoHeightPx = 60;

}  // namespace

std::string MakeLogoPNG() {
  base::Result<std::string> rendered = RenderSVGToPNG(LogoSVG(), kLogoWidthPx, kLogoHeightPx);
  return rendered.ok() ? rendered.value() : std::string();
}

}  // namespace cvencida
