#include "templates/cvencida/grey_png.hpp"

#include <png.h>

#include <cstddef>
#include <string>
#include <vector>

namespace cvencida {

base::Result<std::string> EncodeGreyPNG(const std::vector<unsigned char>& pixels, int width,
                                        int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return base::Error::Make("png encoding failed: the pixels do not match the size");
  }
  // libpng's simplified interface reports errors through the image record, so
  // no longjmp crosses this function.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;

  // One pass into a buffer of the largest size the image can take.
  std::string png(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
  png_alloc_size_t size = png.size();
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), width, nullptr)) {
    return base::Error::Make(std::string("png encoding failed: ") + image.message);
  }
  png.resize(size);
  return png;
}

}  // namespace cvencida
