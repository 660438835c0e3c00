// The printer backend of the Windows build.

#include <chrono>

#include "printer/delivery.hpp"
#include "printer/discovery.hpp"
#include "printer/windows_chain.hpp"

namespace printer {

base::Result<std::vector<std::string>> ListPrinters() { return ListPrintersWithAsPDF(); }

base::Error PrintPDF(const std::string& pdf, const PrinterConfig& config) {
  return PrintPDFViaTemporaryFile(pdf, config, std::chrono::seconds(180));
}

}  // namespace printer
