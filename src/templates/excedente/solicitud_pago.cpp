#include "templates/excedente/solicitud_pago.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/member.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/sheet.hpp"
#include "templates/common/value.hpp"

namespace excedente {
namespace {

using common::Member;
using common::MemberText;
using common::Value;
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

  common::Sheet sheet(config);
  sheet.Put(2, 2, 9, "Solicitud de pago de excedentes");
  sheet.Put(2, 8, 8, "1. Datos de la solicitud de pago de excedente");
  sheet.Put(2, 11, 7, "N° folio: " + Text(folio, "folio"));
  sheet.Put(2, 14, 7, "Ejecutivo: " + Text(folio, "descripcionUsuario"));
  sheet.Put(2, 20, 8, "2. Datos del cliente");
  sheet.Put(2, 23, 7, "Rut cliente: " + ClientRut(client));
  sheet.Put(2, 26, 7, "Nombre cliente: " + ClientName(client));
  sheet.Put(2, 32, 8, "3. Datos del pago");

  int64_t r = 35;
  if (destination != 0) {
    sheet.Put(2, 35, 7, "Destino de pago: " + DestinationText(destination));
    r = 38;
  }
  if (destination == 3) {
    sheet.Put(2, 38, 7, "Producto: " + Text(doc, "productoDescripcion"));
    sheet.Put(2, 41, 7, "Operación de deuda: " + Text(doc, "operacionDeuda"));
    sheet.Put(
        2, 44, 7,
        "Monto de deuda: " + common::FormatAmountCL(Member(doc, "montoDeuda"), currency, decimals));
    r = 47;
  } else if (destination == 1) {
    sheet.Put(2, 38, 7, "Banco: " + Text(doc, "bancoDescripcion"));
    sheet.Put(2, 41, 7, "Producto: " + Text(doc, "productoDescripcion"));
    sheet.Put(2, 44, 7, "Numero de cuenta: " + Text(doc, "trfOperacion"));
    r = 47;
  }

  sheet.Put(2, r + 3, 8, "Excedente por pagar");
  sheet.Put(2, r + 6, 7, "Fecha");
  sheet.Put(16, r + 6, 7, "Operación");
  sheet.Put(30, r + 6, 7, "Origen");
  sheet.Put(52, r + 6, 7, "Monto");
  sheet.Put(66, r + 6, 7, "Sucursal");
  sheet.Put(82, r + 6, 7, "Ejecutivo");
  sheet.Put(98, r + 6, 7, "Motivo");

  int64_t row = r + 9;
  for (size_t i = 0; i < item_count && i < kMaxRows; ++i) {
    const Value& item = items[i];
    if (!item.is_object()) continue;
    std::string item_currency = Text(item, "simboloMoneda");
    if (item_currency.empty()) item_currency = currency;
    const int64_t item_decimals = common::ToIntDefault(Member(item, "decimal"), decimals);
    sheet.Put(2, row, 7, common::FormatDateSlash(Text(item, "fechaIngreso")));
    sheet.Put(16, row, 7, Text(item, "operacion"));
    sheet.Put(30, row, 7, Text(item, "descripcionOrigen"));
    sheet.Put(52, row, 7,
              common::FormatAmountCL(Member(item, "monto"), item_currency, item_decimals));
    sheet.Put(66, row, 7, Text(item, "descripcionSucursal"));
    sheet.Put(82, row, 7, Text(item, "descripcionUsuario"));
    sheet.Put(98, row, 7, Text(item, "motivo"));
    row += 3;
  }

  const int64_t e = row;
  sheet.Put(2, e + 3, 7, "Total registros: " + std::to_string(item_count));
  sheet.Put(
      40, e + 3, 7,
      "Total a pagar: " + common::FormatAmountCL(Member(doc, "montoTotal"), currency, decimals));
  sheet.Put(40, e + 12, 7, kSignatureRule);
  sheet.Put(40, e + 15, 7, "Firma Banco");
  sheet.Put(70, e + 12, 7, kSignatureRule);
  sheet.Put(70, e + 15, 7, "Firma Cliente");
  if (!footer.empty()) sheet.Put(2, e + 24, 7, footer);
  return std::move(sheet).Take();
}

}  // namespace excedente
