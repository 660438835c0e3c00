#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "json/parse.hpp"
#include "printer/config.hpp"

namespace service {

// What a print or preview job calls on the way; System() holds the real operations.
struct PrintServices {
  std::function<base::Error(const std::string& config_path)> ensure_config_file;
  std::function<base::Result<printer::PrinterConfig>(const std::string& config_path)> load_config;
  std::function<std::string()> printer_override;  // ZEFRAN_PRINTER_NAME as set
  std::function<base::Result<std::vector<std::string>>()> list_printers;
  std::function<base::Result<std::string>(const std::string& name, const json::Value& data,
                                          const printer::PrinterConfig& config)>
      render_pdf;
  std::function<base::Result<std::string>(const std::string& pdf)> save_pdf;
  std::function<void(const std::string& printer_name)> notify_printing;
  std::function<base::Error(const std::string& pdf, const printer::PrinterConfig& config)>
      print_pdf;

  static PrintServices System();
};

}  // namespace service
