#include "templates/excedente/solicitud_pago.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/value.hpp"

namespace excedente {
namespace {

using common::Value;
using templates::Block;
using templates::Blocks;

constexpr size_t kMaxRows = 18;
constexpr std::string_view kSignatureRule = "__________________________";

// A member of `object`, absent when `object` is not an object or lacks it.
const Value& member(const Value& object, const char* name) {
  if (!object.is_object()) return common::Absent();
  auto it = object.find(name);
  return it == object.end() ? common::Absent() : *it;
}

// The member's default text form, trimmed; empty for missing, null and "<nil>".
std::string text(const Value& object, const char* name) {
  if (!object.is_object()) return "";
  return common::DataView(object).textAt(name);
}

// The member's default text form as it is; empty for missing and null.
std::string rawText(const Value& object, const char* name) {
  const Value& v = member(object, name);
  return common::IsAbsent(v) || v.is_null() ? "" : common::DefaultText(v);
}

// Printed only when both texts are there. The number itself goes to FormatRUT:
// a RUT sent as a JSON number has its text in exponent form ("1.2345678e+07").
std::string clientRut(const Value& client) {
  if (text(client, "rutx").empty() || text(client, "dvx").empty()) return "";
  return common::FormatRUT(member(client, "rutx"), member(client, "dvx"));
}

std::string clientName(const Value& client) {
  if (!client.is_object()) return "";
  const std::string joined = rawText(client, "nombres") + " " + rawText(client, "apellidoPaterno") +
                             " " + rawText(client, "apellidoMaterno");
  return std::string(base::TrimSpace(joined));
}

std::string destinationText(int64_t destination) {
  switch (destination) {
    case 1:
      return "Transferencia electrónica";
    case 2:
      return "Pago por caja";
    case 3:
      return "Pago producto";
    default:
      return "No definido";
  }
}

// The folio entry: the first element of "folioInfo" when that is a non-empty list.
const Value& folioEntry(const Value& doc) {
  const Value& folio_info = member(doc, "folioInfo");
  if (!folio_info.is_array() || folio_info.empty()) return common::Absent();
  return folio_info.front();
}

// Block positions relative to the page's margins.
class Page {
 public:
  explicit Page(const printer::PrinterConfig& config)
      : left_(config.MarginLeft), top_(config.MarginTop) {}

  void add(int64_t column, int64_t row, double size, std::string text) {
    blocks_.push_back(Block{left_ + column, top_ + row, std::move(text), size});
  }

  Blocks take() { return std::move(blocks_); }

 private:
  int64_t left_;
  int64_t top_;
  Blocks blocks_;
};

}  // namespace

Blocks SolicitudPagoBlocks(const json::Value& data, const printer::PrinterConfig& config) {
  const common::DataView view(data);
  const Value& printed = view.valueAt("printData");
  const Value& doc = printed.is_object() ? printed : common::Absent();
  const std::string footer = view.textAt("footerText");

  const Value& folio = folioEntry(doc);
  const Value& client = member(doc, "userInfo");
  const int64_t destination = common::toIntDefault(member(doc, "destinoPago"), 0);
  const std::string currency = text(doc, "simboloMoneda");
  const int64_t decimals = common::toIntDefault(member(doc, "decimal"), 0);
  const Value& items = member(doc, "pagos");
  const size_t item_count = items.is_array() ? items.size() : 0;

  Page page(config);
  page.add(2, 2, 9, "Solicitud de pago de excedentes");
  page.add(2, 8, 8, "1. Datos de la solicitud de pago de excedente");
  page.add(2, 11, 7, "N° folio: " + text(folio, "folio"));
  page.add(2, 14, 7, "Ejecutivo: " + text(folio, "descripcionUsuario"));
  page.add(2, 20, 8, "2. Datos del cliente");
  page.add(2, 23, 7, "Rut cliente: " + clientRut(client));
  page.add(2, 26, 7, "Nombre cliente: " + clientName(client));
  page.add(2, 32, 8, "3. Datos del pago");

  int64_t r = 35;
  if (destination != 0) {
    page.add(2, 35, 7, "Destino de pago: " + destinationText(destination));
    r = 38;
  }
  if (destination == 3) {
    page.add(2, 38, 7, "Producto: " + text(doc, "productoDescripcion"));
    page.add(2, 41, 7, "Operación de deuda: " + text(doc, "operacionDeuda"));
    page.add(
        2, 44, 7,
        "Monto de deuda: " + common::FormatAmountCL(member(doc, "montoDeuda"), currency, decimals));
    r = 47;
  } else if (destination == 1) {
    page.add(2, 38, 7, "Banco: " + text(doc, "bancoDescripcion"));
    page.add(2, 41, 7, "Producto: " + text(doc, "productoDescripcion"));
    page.add(2, 44, 7, "Numero de cuenta: " + text(doc, "trfOperacion"));
    r = 47;
  }

  page.add(2, r + 3, 8, "Excedente por pagar");
  page.add(2, r + 6, 7, "Fecha");
  page.add(16, r + 6, 7, "Operación");
  page.add(30, r + 6, 7, "Origen");
  page.add(52, r + 6, 7, "Monto");
  page.add(66, r + 6, 7, "Sucursal");
  page.add(82, r + 6, 7, "Ejecutivo");
  page.add(98, r + 6, 7, "Motivo");

  int64_t row = r + 9;
  for (size_t i = 0; i < item_count && i < kMaxRows; ++i) {
    const Value& item = items[i];
    if (!item.is_object()) continue;
    std::string item_currency = text(item, "simboloMoneda");
    if (item_currency.empty()) item_currency = currency;
    const int64_t item_decimals = common::toIntDefault(member(item, "decimal"), decimals);
    page.add(2, row, 7, common::FormatDateSlash(text(item, "fechaIngreso")));
    page.add(16, row, 7, text(item, "operacion"));
    page.add(30, row, 7, text(item, "descripcionOrigen"));
    page.add(52, row, 7,
             common::FormatAmountCL(member(item, "monto"), item_currency, item_decimals));
    page.add(66, row, 7, text(item, "descripcionSucursal"));
    page.add(82, row, 7, text(item, "descripcionUsuario"));
    page.add(98, row, 7, text(item, "motivo"));
    row += 3;
  }

  const int64_t e = row;
  page.add(2, e + 3, 7, "Total registros: " + std::to_string(item_count));
  page.add(
      40, e + 3, 7,
      "Total a pagar: " + common::FormatAmountCL(member(doc, "montoTotal"), currency, decimals));
  page.add(40, e + 12, 7, std::string(kSignatureRule));
  page.add(40, e + 15, 7, "Firma Banco");
  page.add(70, e + 12, 7, std::string(kSignatureRule));
  page.add(70, e + 15, 7, "Firma Cliente");
  if (!footer.empty()) page.add(2, e + 24, 7, footer);
  return page.take();
}

}  // namespace excedente
