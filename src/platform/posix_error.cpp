#include "platform/posix_error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/ascii.hpp"

namespace platform {

base::Error ErrnoError(std::string_view op, std::string_view path, int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty()) reason[0] = base::AsciiLower(reason[0]);
  std::string message(op);
  if (!path.empty()) message += " " + std::string(path);
  message += ": " + reason;
  return base::Error::Make(message,
                           err == ENOENT ? base::ErrorKind::kNotFound : base::ErrorKind::kOther);
}

}  // namespace platform
