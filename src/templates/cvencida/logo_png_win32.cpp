#include <cstddef>

#include "templates/cvencida/logo_png.hpp"

namespace cvencida {

// Rasterised from assets/logo.svg at build time by the build machine's librsvg.
extern const unsigned char kLogoPng[];
extern const std::size_t kLogoPngSize;

std::string MakeLogoPNG() {
  return std::string(reinterpret_cast<const char*>(kLogoPng), kLogoPngSize);
}

}  // namespace cvencida
