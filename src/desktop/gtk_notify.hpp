#pragma once

#include <string>

#include "base/error.hpp"

namespace desktop {

// Shows a notification through the desktop's notification service (D-Bus) and
// waits for the service's answer; its error when there is none or it refuses.
// Call on the GTK thread (see GtkLoop).
base::Error ShowNotification(const std::string& app, const std::string& title,
                             const std::string& message);

}  // namespace desktop
