#pragma once

#include <string>
#include <vector>

namespace printer {

// The pseudo-printer that saves the PDF as a file instead of printing it.
inline constexpr char kAsPDF[] = "as_pdf";

// "as_pdf" followed by the printers of `names` whose trimmed form is not as_pdf
// in any letter case, cleaned by UniqueNonEmpty.
std::vector<std::string> WithAsPDF(const std::vector<std::string>& names);

// The names trimmed of white space, without empty ones and without repeats
// (compared exactly), each kept at its first place.
std::vector<std::string> UniqueNonEmpty(const std::vector<std::string>& names);

}  // namespace printer
