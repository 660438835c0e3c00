#pragma once

#include <cstdint>
#include <string>

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace dvalorado {

// The bank guarantee on its pre-printed form: two issue receipts and the fields
// of the guarantee itself. Reads top-level members of `data` only; missing or
// malformed members leave their blocks emptier, never fewer fixed blocks.
templates::Blocks BoletaGarantiaBlocks(const json::Value& data,
                                       const printer::PrinterConfig& config);

// How the guarantee is payable: 1 "LA VISTA", 2 "PLAZO (AVISO PREVIO 30 DIAS)",
// anything else empty.
std::string GetDescripcionTipoEntrega(int64_t tipo_entrega);

}  // namespace dvalorado
