#include "service/job_runner.hpp"

#include <system_error>
#include <thread>

namespace service {

void RunDetached(std::function<void()> job) {
  try {
    std::thread(job).detach();
  } catch (const std::system_error&) {
    job();
  }
}

}  // namespace service
