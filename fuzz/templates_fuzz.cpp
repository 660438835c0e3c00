// Feeds arbitrary request bodies to every document of the template table. A body
// that decodes as a print request is rendered with its data as the document its
// template names, or, when the name is unknown, as the document picked by the
// body's length; the promissory note's date reader also gets the raw bytes.
// Rendering must give a PDF or an error, never crash and never hang (run with
// -timeout).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "fuzz_check.hpp"
#include "printer/config.hpp"
#include "service/print_request.hpp"
#include "templates/cvencida/pagare_fecha.hpp"
#include "templates/registry.hpp"
#include "templates/render.hpp"

namespace {

using fuzzing::Require;

const templates::TemplateEntry& PickDocument(const std::string& name, std::size_t size) {
  if (const templates::TemplateEntry* named = templates::FindTemplate(base::ToLower(name))) {
    return *named;
  }
  const auto& table = templates::TemplateTable();
  return table[size % table.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every render logs a line; the fuzzer's output stays readable without them.
  // Should the log stay on standard error, the fuzzing is only noisier.
  base::SetLogFile("/dev/null", false).IgnoreError();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(bytes), size);
  std::string date = cvencida::FechaPalabra(body);
  Require(date == base::TrimSpace(body) || base::IsValidUtf8(date), "a read date is text");

  base::Result<service::PrintJobRequest> request = service::DecodePrintJobRequest(body);
  if (!request.ok()) return 0;
  const templates::TemplateEntry& document = PickDocument(request.value().template_name, size);
  base::Result<std::string> pdf =
      templates::RenderPDF(std::string(document.names.front()), request.value().data,
                           printer::FixedPageConfig("as_pdf"));
  if (pdf.ok()) {
    Require(pdf.value().starts_with("%PDF-"), "a PDF begins with its header");
    Require(pdf.value().find("%%EOF") != std::string::npos, "a PDF is complete");
  } else {
    Require(!pdf.error().message().empty(), "a failure says why");
  }
  return 0;
}
