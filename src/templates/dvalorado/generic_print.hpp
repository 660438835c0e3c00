#pragma once

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace dvalorado {

// The face of a generic valued document: a title and six rows of label, value and
// RUT or amount. Each field is read inside "printData" (the branch inside
// "ejecutivoConectado") first and at the top level second; empty values leave
// their blocks out, labels are always placed.
templates::Blocks GenericPrintBlocks(const json::Value& data, const printer::PrinterConfig& config);

}  // namespace dvalorado
