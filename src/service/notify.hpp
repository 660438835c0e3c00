#pragma once

#include <string>

#include "desktop/desktop.hpp"

namespace service {

// Announces a print job on `printer_name` with the "Imprimiendo" notification of
// the process's desktop and waits for it; a failure is only logged.
void NotifyPrinting(const std::string& printer_name);

// The same through `desktop`.
void NotifyPrinting(desktop::Desktop& desktop, const std::string& printer_name);

}  // namespace service
