#include "service/mode.hpp"

#include "platform/env.hpp"

namespace service {

bool IsRunningAsService() { return platform::GetEnv("ZEFRAN_SKIP_GUI") == "1"; }

}  // namespace service
