#pragma once

#include "desktop/desktop.hpp"

namespace service {

// The process's desktop facilities, made by desktop::MakeDesktop() on first use.
// Safe from any thread; the instance lives until the process ends.
desktop::Desktop& Desktop();

}  // namespace service
