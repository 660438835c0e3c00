#include "pdf/page_size.hpp"

#include <array>

#include "base/unicode.hpp"

namespace pdf {
namespace {

struct NamedSize {
  std::string_view name;
  PageSize size;
};

// ISO sizes rounded to a hundredth of a point.
constexpr std::array<NamedSize, 5> kSizes = {{
    {"a3", {841.89, 1190.55}},
    {"a4", {595.28, 841.89}},
    {"a5", {420.94, 595.28}},
    {"letter", {612, 792}},
    {"legal", {612, 1008}},
}};

}  // namespace

std::optional<PageSize> LookupPageSize(std::string_view name) {
  for (const NamedSize& entry : kSizes) {
    if (base::EqualFold(entry.name, name)) return entry.size;
  }
  return std::nullopt;
}

}  // namespace pdf
