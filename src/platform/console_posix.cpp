#include "platform/console.hpp"

namespace platform {

void UseParentConsole() {}

}  // namespace platform
