#pragma once

#include <string_view>

namespace desktop {

// The tray icon as the bytes of an icon file (.ico) built into the program: one
// 32x30 image, 32 bits per pixel with its 1-bit mask, a small grey printer with a
// sheet on a transparent background (assets/tray.ico).
std::string_view TrayIconFile();

}  // namespace desktop
