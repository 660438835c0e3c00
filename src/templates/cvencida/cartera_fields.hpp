#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "templates/common/data_view.hpp"
#include "templates/common/value.hpp"

namespace cvencida {

// How the amounts of one form are printed: the currency symbol ("simboloMoneda")
// and the number of digits after the decimal comma.
struct Money {
  std::string symbol;
  int64_t decimals = 0;

  // "$ 1.234.567"; empty text when `v` is not a number.
  std::string Format(const common::Value& v) const;
  std::string Format(double x) const;
};

// The symbol and the decimals: "decimales", or "decimal" when that gives 0.
Money ReadMoney(const common::DataView& data);

// The branch: the connected executive's, else the top-level "sucursal".
std::string ReadBranch(const common::DataView& data);

// "nCorrelativo", or "0" when there is none.
std::string ReadCorrelative(const common::DataView& data);

// The member `name` of "totalDetallePagar" as a number; 0 when missing or unreadable.
double ReadDetailAmount(const common::DataView& data, std::string_view name);

}  // namespace cvencida
