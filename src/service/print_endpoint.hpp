#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "json/parse.hpp"
#include "printer/config.hpp"
#include "service/handler.hpp"
#include "service/origins.hpp"

namespace service {

// What a print job calls on the way; System() holds the real operations.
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

// The POST /print handler for the configuration file at `config_path`: renders
// the requested document and saves it (printer "as_pdf") or prints it, answering
// with a JSON record. Each job runs on a thread of its own. When `origins` lists
// origins, a request from any other origin is refused before its body is read.
std::shared_ptr<Handler> NewPrintHandler(std::string config_path,
                                         std::shared_ptr<const AllowedOrigins> origins);
std::shared_ptr<Handler> NewPrintHandler(std::string config_path,
                                         std::shared_ptr<const AllowedOrigins> origins,
                                         PrintServices services);

}  // namespace service
