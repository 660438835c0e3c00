#pragma once

#include <functional>

namespace service {

// Runs `job` on a thread of its own, so that a slow job holds up nobody else; on
// a system out of threads it runs on the calling one.
void RunDetached(std::function<void()> job);

}  // namespace service
