#pragma once

#include <string_view>

namespace service {

// The tray icon as the bytes of an icon file (.ico): one 32x30 image, 32 bits per
// pixel with its 1-bit mask, a small grey printer with a sheet on a transparent
// background.
std::string_view TrayIcon();

}  // namespace service
