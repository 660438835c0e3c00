#include "templates/cvencida/logo.hpp"

#include <cstddef>

#include "templates/cvencida/logo_png.hpp"

namespace cvencida {

// Generated at build time from assets/logo.svg.
extern const unsigned char kLogoSvg[];
extern const std::size_t kLogoSvgSize;

std::string_view LogoSVG() {
  return std::string_view(reinterpret_cast<const char*>(kLogoSvg), kLogoSvgSize);
}

const std::string& LogoPNG() {
  // The logo never changes, so it is made once; a function-local static is
  // initialised exactly once even when several requests arrive together.
  static const std::string png = MakeLogoPNG();
  return png;
}

}  // namespace cvencida
