// Feeds arbitrary bytes to the decoding of the printer configuration file, and
// writes both the decoded name and the raw bytes (as a name) back in the file's
// layout: the written file always reads back, giving the same name when it was
// valid UTF-8.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "fuzz_check.hpp"
#include "printer/config_format.hpp"

namespace {

using fuzzing::Require;

constexpr std::string_view kHead = "{\n  \"printer_name\": \"";
constexpr std::string_view kTail = "\"\n}\n";

void CheckWritten(std::string_view name) {
  std::string file = printer::EncodePrinterConfig(name);
  Require(file.starts_with(kHead) && file.ends_with(kTail), "the file's three-line layout");
  Require(std::count(file.begin(), file.end(), '\n') == 3, "exactly three lines");
  Require(file.find_first_of("<>&") == std::string::npos, "< > & are escaped");
  Require(base::IsValidUtf8(file), "the file is UTF-8");
  base::Result<std::string> back = printer::DecodePrinterName(file);
  Require(back.ok(), "a written file reads back");
  if (base::IsValidUtf8(name)) Require(back.value() == name, "the name reads back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  base::Result<std::string> name = printer::DecodePrinterName(text);
  if (name.ok()) {
    Require(base::IsValidUtf8(name.value()), "a decoded name is UTF-8");
    CheckWritten(name.value());
  } else {
    Require(!name.error().message().empty(), "a refusal says why");
  }
  CheckWritten(text);
  return 0;
}
