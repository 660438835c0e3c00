#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace cvencida {

// A QR code of `text` (error correction M) as a PNG of pixels x pixels: black
// modules on white, with the four-module quiet zone around them. Text too long
// for any QR version, or a PNG that cannot be made, gives an error.
base::Result<std::string> QrCodePNG(std::string_view text, int pixels);

}  // namespace cvencida
