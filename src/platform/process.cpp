#include "platform/process.hpp"

#include <thread>
#include <utility>

namespace platform {

void WaitInBackground(Process process) {
  // Nobody asks how the child ended: it is only reaped.
  std::thread([process = std::move(process)]() mutable { process.Wait().IgnoreError(); }).detach();
}

}  // namespace platform
