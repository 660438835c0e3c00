#pragma once

namespace service {

// Service mode (headless, log file only) when ZEFRAN_SKIP_GUI is exactly "1";
// any other value, or none, is desktop mode. Reads the variable at every call.
bool IsRunningAsService();

}  // namespace service
