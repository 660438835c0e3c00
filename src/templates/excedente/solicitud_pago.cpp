#include "templates/excedente/solicitud_pago.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/member.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/value.hpp"

namespace excedente {
namespace {

using common::Member;
using common::MemberText;
using common::Value;
using templates::Block;
using templates::Blocks;

constexpr size_t kMaxRows = 18;
constexpr std::string_view kSignatureRule = "__________________________";

// The member's default text form, trimmed; empty for missing, null and "<nil>".
std::string Text(const Value& object, const char* name) {
  if (!object.is_object()) return "";
  return common::DataView(object).TextAt(name);
}

// Printed only when both texts are there. The number itself goes to FormatRUT:
// a RUT sent as a JSON number has its text in exponent form ("1.2345678e+07").
std::string ClientRut(const Value& client) {
  if (Text(client, "rutx").empty() || Text(client, "dvx").empty()) return "";
  return common::FormatRUT(Member(client, "rutx"), Member(client, "dvx"));
}

std::string ClientName(const Value& client) {
  if (!client.is_object()) return "";
  const std::string joined = MemberText(client, "nombres") + " " +
                             MemberText(client, "apellidoPaterno") + " " +
                             MemberText(client, "apellidoMaterno");
  return std::string(base::TrimSpace(joined));
}

std::string DestinationText(int64_t destination) {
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
const Value& FolioEntry(const Value& doc) {
  const Value& folio_info = Member(doc, "folioInfo");
  if (!folio_info.is_array() || folio_info.empty()) return common::Absent();
  return folio_info.front();
}

// Block positions relative to the page's margins.
class Page {
 public:
  explicit Page(const printer::PrinterConfig& config)
      : left_(config.margin_left), top_(config.margin_top) {}

  void Add(int64_t column, int64_t row, double size, std::string text) {
    blocks_.push_back(Block{left_ + column, top_ + row, std::move(text), size});
  }

  Blocks Take() { return std::move(blocks_); }

 private:
  int64_t left_;
  int64_t top_;
  Blocks blocks_;
};

}  // namespace

Blocks SolicitudPagoBlocks(const json::Value& data, const printer::PrinterConfig& config) {
  const common::DataView view(data);
  const Value& printed = view.ValueAt("printData");
  const Value& doc = printed.is_object() ? printed : common::Absent();
  const std::string footer = view.TextAt("footerText");

  const Value& folio = FolioEntry(doc);
  const Value& client = Member(doc, "userInfo");
  const int64_t destination = common::ToIntDefault(Member(doc, "destinoPago"), 0);
  const std::string currency = Text(doc, "simboloMoneda");
  const int64_t decimals = common::ToIntDefault(Member(doc, "decimal"), 0);
  const Value& items = Member(doc, "pagos");
  const size_t item_count = items.is_array() ? items.size() : 0;

  Page page(config);
  page.Add(2, 2, 9, "Solicitud de pago de excedentes");
  page.Add(2, 8, 8, "1. Datos de la solicitud de pago de excedente");
  page.Add(2, 11, 7, "N° folio: " + Text(folio, "folio"));
  page.Add(2, 14, 7, "Ejecutivo: " + Text(folio, "descripcionUsuario"));
  page.Add(2, 20, 8, "2. Datos del cliente");
  page.Add(2, 23, 7, "Rut cliente: " + ClientRut(client));
  page.Add(2, 26, 7, "Nombre cliente: " + ClientName(client));
  page.Add(2, 32, 8, "3. Datos del pago");

  int64_t r = 35;
  if (destination != 0) {
    page.Add(2, 35, 7, "Destino de pago: " + DestinationText(destination));
    r = 38;
  }
  if (destination == 3) {
    page.Add(2, 38, 7, "Producto: " + Text(doc, "productoDescripcion"));
    page.Add(2, 41, 7, "Operación de deuda: " + Text(doc, "operacionDeuda"));
    page.Add(
        2, 44, 7,
        "Monto de deuda: " + common::FormatAmountCL(Member(doc, "montoDeuda"), currency, decimals));
    r = 47;
  } else if (destination == 1) {
    page.Add(2, 38, 7, "Banco: " + Text(doc, "bancoDescripcion"));
    page.Add(2, 41, 7, "Producto: " + Text(doc, "productoDescripcion"));
    page.Add(2, 44, 7, "Numero de cuenta: " + Text(doc, "trfOperacion"));
    r = 47;
  }

  page.Add(2, r + 3, 8, "Excedente por pagar");
  page.Add(2, r + 6, 7, "Fecha");
  page.Add(16, r + 6, 7, "Operación");
  page.Add(30, r + 6, 7, "Origen");
  page.Add(52, r + 6, 7, "Monto");
  page.Add(66, r + 6, 7, "Sucursal");
  page.Add(82, r + 6, 7, "Ejecutivo");
  page.Add(98, r + 6, 7, "Motivo");

  int64_t row = r + 9;
  for (size_t i = 0; i < item_count && i < kMaxRows; ++i) {
    const Value& item = items[i];
    if (!item.is_object()) continue;
    std::string item_currency = Text(item, "simboloMoneda");
    if (item_currency.empty()) item_currency = currency;
    const int64_t item_decimals = common::ToIntDefault(Member(item, "decimal"), decimals);
    page.Add(2, row, 7, common::FormatDateSlash(Text(item, "fechaIngreso")));
    page.Add(16, row, 7, Text(item, "operacion"));
    page.Add(30, row, 7, Text(item, "descripcionOrigen"));
    page.Add(52, row, 7,
             common::FormatAmountCL(Member(item, "monto"), item_currency, item_decimals));
    page.Add(66, row, 7, Text(item, "descripcionSucursal"));
    page.Add(82, row, 7, Text(item, "descripcionUsuario"));
    page.Add(98, row, 7, Text(item, "motivo"));
    row += 3;
  }

  const int64_t e = row;
  page.Add(2, e + 3, 7, "Total registros: " + std::to_string(item_count));
  page.Add(
      40, e + 3, 7,
      "Total a pagar: " + common::FormatAmountCL(Member(doc, "montoTotal"), currency, decimals));
  page.Add(40, e + 12, 7, std::string(kSignatureRule));
  page.Add(40, e + 15, 7, "Firma Banco");
  page.Add(70, e + 12, 7, std::string(kSignatureRule));
  page.Add(70, e + 15, 7, "Firma Cliente");
  if (!footer.empty()) page.Add(2, e + 24, 7, footer);
  return page.Take();
}

}  // namespace excedente
