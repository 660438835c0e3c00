#include "desktop/tray_icon.hpp"

#include <cstddef>

namespace desktop {

// Generated at build time from assets/tray.ico.
extern const unsigned char kTrayIconFile[];
extern const std::size_t kTrayIconFileSize;

std::string_view TrayIconFile() {
  return std::string_view(reinterpret_cast<const char*>(kTrayIconFile), kTrayIconFileSize);
}

}  // namespace desktop
