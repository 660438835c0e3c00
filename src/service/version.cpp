#include "service/version.hpp"

#include "base/unicode.hpp"

namespace service {
namespace {

// The project's version (CMakeLists.txt), the one the Windows version resource
// and installer carry too.
constexpr const char* kBuildVersion = QUORVEL_VERSION;

}  // namespace

std::string GetAppVersion() {
  std::string version(base::TrimSpace(kBuildVersion));
  return version.empty() ? "dev" : version;
}

}  // namespace service
