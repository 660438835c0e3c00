#include "service/version.hpp"

#include "base/unicode.hpp"

namespace service {
namespace {

constexpr const char* kBuildVersion = "2.0.20";

}  // namespace

std::string GetAppVersion() {
  std::string version(base::TrimSpace(kBuildVersion));
  return version.empty() ? "dev" : version;
}

}  // namespace service
