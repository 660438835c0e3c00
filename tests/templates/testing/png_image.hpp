#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pdftools {

// A decoded PNG, read back through cairo.
class Png {
 public:
  explicit Png(std::string bytes) : bytes_(std::move(bytes)) {
    surface_.reset(cairo_image_surface_create_from_png_stream(&Png::Read, this));
  }
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  bool HasAlpha() const {
    return cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_ARGB32;
  }
  // Premultiplied 0xAARRGGBB.
  uint32_t Pixel(int x, int y) const {
    cairo_surface_t* s = surface_.get();
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  uint32_t Alpha(int x, int y) const { return HasAlpha() ? Pixel(x, y) >> 24 : 0xFF; }

 private:
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    Png* png = static_cast<Png*>(closure);
    if (png->bytes_.size() - png->offset_ < length) return CAIRO_STATUS_READ_ERROR;
    png->bytes_.copy(reinterpret_cast<char*>(data), length, png->offset_);
    png->offset_ += length;
    return CAIRO_STATUS_SUCCESS;
  }
  struct Destroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  std::string bytes_;
  size_t offset_ = 0;
  std::unique_ptr<cairo_surface_t, Destroy> surface_;
};

// The PNG file at `path`, read whole.
Png ReadPngFile(const std::string& path);

}  // namespace pdftools
