#pragma once

#include <cairo.h>

#include <string>

#include "base/error.hpp"

namespace cvencida {

// The PNG bytes of a finished cairo image surface (with alpha for ARGB32).
base::Result<std::string> EncodeSurfacePNG(cairo_surface_t* surface);

}  // namespace cvencida
