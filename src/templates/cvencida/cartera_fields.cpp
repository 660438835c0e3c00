#include "templates/cvencida/cartera_fields.hpp"

#include <cmath>

#include "templates/common/numbers.hpp"

namespace cvencida {

std::string Money::Format(const common::Value& v) const {
  return common::FormatAmountCL(v, symbol, decimals);
}

std::string Money::Format(double x) const { return Format(common::Value(x)); }

Money ReadMoney(const common::DataView& data) {
  int64_t decimals = common::ToIntDefault(data.ValueAt("decimales"), 0);
  if (decimals == 0) decimals = common::ToIntDefault(data.ValueAt("decimal"), 0);
  return {data.TextAt("simboloMoneda"), decimals};
}

std::string ReadBranch(const common::DataView& data) {
  return data.TextAtFirst({"ejecutivoConectado.sucursal", "sucursal"});
}

std::string ReadCorrelative(const common::DataView& data) {
  std::string correlative = data.TextAt("nCorrelativo");
  return correlative.empty() ? "0" : correlative;
}

double ReadDetailAmount(const common::DataView& data, std::string_view name) {
  const double x = common::ToFloat(data.ValueAt("totalDetallePagar." + std::string(name)));
  return std::isnan(x) ? 0 : x;
}

}  // namespace cvencida
