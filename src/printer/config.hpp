#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/error.hpp"

namespace printer {

// The printer setting plus the fixed page values every document is laid out with.
// A plain value: copied, never shared, never changed after LoadConfig built it.
struct PrinterConfig {
  std::string PrinterName;  // as stored in the file, untrimmed; empty: none set
  int64_t Copies = 0;
  int64_t GridCols = 0;
  int64_t GridRows = 0;
  std::string PaperSize;
  int64_t MarginLeft = 0;
  int64_t MarginTop = 0;
  int64_t MarginRight = 0;
  int64_t MarginBottom = 0;
};

// The record for `printer_name` with the page values every workstation uses: one
// copy, a 130 × 220 character grid on Letter paper, no margins.
inline PrinterConfig FixedPageConfig(std::string printer_name = "") {
  PrinterConfig config;
  config.PrinterName = std::move(printer_name);
  config.Copies = 1;
  config.GridCols = 130;
  config.GridRows = 220;
  config.PaperSize = "Letter";
  return config;
}

// Reads the configuration file at `path`. On any error the record is all zero; a
// missing file gives an error whose IsNotFound() is true.
base::Result<PrinterConfig> LoadConfig(const std::string& path);

// Replaces the file at `path` in one step with one holding `name`. The directory
// must exist. On error the file keeps its previous content.
base::Error SavePrinterName(const std::string& path, const std::string& name);

// Makes sure the directory of `path` and the file exist (a missing file is created
// with an empty printer name); never changes an existing file.
base::Error ensurePrinterConfigFile(const std::string& path);

}  // namespace printer
