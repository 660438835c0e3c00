#pragma once

#include <string>

namespace service {

// The version text shown by the tray: the one fixed at build time, trimmed, or
// "dev" when that is empty.
std::string GetAppVersion();

}  // namespace service
