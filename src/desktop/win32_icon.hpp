#pragma once

#include <windows.h>

#include <string_view>

#include "base/error.hpp"

namespace desktop {

// An icon for the first image of an icon file (.ico) given as its bytes, at the
// image's own size; the caller destroys it with DestroyIcon.
base::Result<HICON> IconFromIconFile(std::string_view bytes);

}  // namespace desktop
