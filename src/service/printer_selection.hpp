#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "desktop/desktop.hpp"

namespace service {

// The printer operations the selection dialog relies on; System() gives the real
// ones (the installed printers and the configuration file).
struct PrinterFacilities {
  std::function<base::Result<std::vector<std::string>>()> list_printers;
  std::function<base::Error(const std::string& config_path, const std::string& name)>
      save_printer_name;

  static PrinterFacilities System();
};

// Lists the printers, lets the user choose one in the "Printer Selection" dialog
// and stores the choice in the configuration file at `config_path`. Returns once
// the dialog has closed, whatever the outcome; every outcome is logged, and only a
// choice changes the file.
void PromptPrinterSelection(const std::string& config_path);

// The same with the given desktop and printer operations.
void PromptPrinterSelection(desktop::Desktop& desktop, const PrinterFacilities& printers,
                            const std::string& config_path);

}  // namespace service
