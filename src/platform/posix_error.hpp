#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace platform {

// "op path: reason" for the errno value `err` ("open /x: no such file or
// directory"); the kind is kNotFound for ENOENT.
base::Error ErrnoError(std::string_view op, std::string_view path, int err);

}  // namespace platform
