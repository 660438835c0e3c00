#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

#include "base/error.hpp"

namespace desktop {

// The picture of an icon file (.ico) given as its bytes; the caller owns the
// pixbuf (g_object_unref). An error when the bytes are not an image.
base::Result<GdkPixbuf*> PixbufFromIconFile(std::string_view bytes);

}  // namespace desktop
