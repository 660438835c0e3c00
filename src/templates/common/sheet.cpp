#include "templates/common/sheet.hpp"

#include <string>
#include <utility>

namespace common {

void Sheet::Put(int64_t col, int64_t row, double size, std::string_view text) {
  blocks_.push_back({left_ + col, top_ + row, std::string(text), size});
}

templates::Blocks Sheet::Take() && { return std::move(blocks_); }

}  // namespace common
