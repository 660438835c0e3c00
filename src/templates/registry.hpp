#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {

// A document laid out on the character grid, as blocks for RenderBlocksPDF.
using GridDocument = Blocks (*)(const json::Value& data, const printer::PrinterConfig& config);
// A grid document that depends only on the page configuration, built once for it.
using FixedGridDocument = std::shared_ptr<const Blocks> (*)(const printer::PrinterConfig& config);
// A document that draws its own PDF.
using PdfDocument = base::Result<std::string> (*)(const json::Value& data,
                                                  const printer::PrinterConfig& config);

// One document of the template table and the names that select it. Exactly one
// of `grid`, `fixed_grid` and `pdf` is set.
struct TemplateEntry {
  std::vector<std::string_view> names;  // lower case, compared exactly
  GridDocument grid = nullptr;
  FixedGridDocument fixed_grid = nullptr;
  PdfDocument pdf = nullptr;
};

// Every document that can be named, in a fixed order.
const std::vector<TemplateEntry>& TemplateTable();

// The entry one of whose names equals `folded_name` byte for byte; null when
// there is none.
const TemplateEntry* FindTemplate(std::string_view folded_name);

}  // namespace templates
