#pragma once

#include <string>
#include <vector>

namespace printer {

// The pseudo-printer that saves the PDF as a file instead of printing it.
inline constexpr char kAsPDF[] = "as_pdf";

// "as_pdf" followed by the printers of `names` whose trimmed form is not as_pdf
// in any letter case, cleaned by uniqueNonEmpty.
std::vector<std::string> withAsPDF(const std::vector<std::string>& names);

// The names trimmed of white space, without empty ones and without repeats
// (compared exactly), each kept at its first place.
std::vector<std::string> uniqueNonEmpty(const std::vector<std::string>& names);

}  // namespace printer
