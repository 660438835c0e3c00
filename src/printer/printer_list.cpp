#include "printer/printer_list.hpp"

#include <algorithm>

#include "base/unicode.hpp"

namespace printer {

std::vector<std::string> WithAsPDF(const std::vector<std::string>& names) {
  std::vector<std::string> list = {kAsPDF};
  for (const std::string& name : names) {
    if (!base::EqualFold(base::TrimSpace(name), kAsPDF)) list.push_back(name);
  }
  return UniqueNonEmpty(list);
}

std::vector<std::string> UniqueNonEmpty(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    std::string trimmed(base::TrimSpace(name));
    if (trimmed.empty() || std::find(kept.begin(), kept.end(), trimmed) != kept.end()) continue;
    kept.push_back(std::move(trimmed));
  }
  return kept;
}

}  // namespace printer
