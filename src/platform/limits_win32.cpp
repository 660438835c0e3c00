#include "platform/limits.hpp"

namespace platform {

base::Error RaiseOpenFileLimit() { return base::Error(); }

}  // namespace platform
