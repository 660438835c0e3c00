#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"

namespace cvencida {

// The PNG bytes of an 8-bit grey image of width x height pixels given row by
// row, one byte a pixel (0 black, 255 white). Sizes that do not match the
// pixels, or a failure of the encoder, give an error.
base::Result<std::string> EncodeGreyPNG(const std::vector<unsigned char>& pixels, int width,
                                        int height);

}  // namespace cvencida
