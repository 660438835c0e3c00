#include "templates/cvencida/pagare_png.hpp"

#include <string>

namespace cvencida {
namespace {

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

base::Result<std::string> EncodeSurfacePNG(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  std::string png;
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendToString, &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    return base::Error::Make(std::string("png encoding failed: ") + cairo_status_to_string(status));
  }
  return png;
}

}  // namespace cvencida
