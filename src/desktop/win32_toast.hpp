#pragma once

#include <string>

#include "base/error.hpp"

namespace desktop {

// Shows a Windows toast notification from application `app` (its AppUserModelID,
// registered for the user on first use) with a title and a message, through the
// WinRT notification API; returns once Windows has taken it. An error where the
// API is missing (before Windows 8, or under emulation) or refuses. Any thread.
base::Error ShowToast(const std::string& app, const std::string& title, const std::string& message);

}  // namespace desktop
