#include "templates/dvalorado/boleta_garantia.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "base/unicode.hpp"
#include "templates/common/currency.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/member.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/sheet.hpp"
#include "templates/common/value.hpp"
#include "templates/common/words.hpp"
#include "templates/common/wrap.hpp"
#include "templates/dvalorado/amount_line.hpp"

namespace dvalorado {
namespace {

using templates::Blocks;

constexpr std::string_view kReceiptTitle = "COMPROBANTE DE EMISION";
// The columns of the grid the form is drawn for.
constexpr int64_t kFormCols = 130;

// This form reads top-level members only, never by path.
using common::Member;
using common::MemberText;

// The member text when it is exactly an optional sign and decimal digits that fit
// 64 bits; 0 otherwise (blanks, a point or an exponent make it unreadable).
int64_t MemberNumber(const json::Value& data, const char* name) {
  const std::string text = MemberText(data, name);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::string_view unsigned_part = digits;
  if (!unsigned_part.empty() && unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
  if (unsigned_part.empty() || !common::IsAllDigits(unsigned_part)) return 0;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

// The texts the form prints, composed from the request data.
struct Texts {
  std::string folio;
  std::string operation_number;
  std::string taker;
  std::string taker_rut;
  std::string payee;
  std::string payee_rut;
  std::string due_date;
  std::string reference;
  std::string amount_line;
  std::string document_line;
  std::string operation_line;
  std::string issue_line;
  std::string taker_line;
  std::string payee_line;
  std::string payable_line;
  std::string place_and_date;
  std::string branch_line;
  std::string amount_label_line;
};

std::string AmountWords(const json::Value& data) {
  std::string words = MemberText(data, "montoTexto");
  if (!words.empty()) return words;
  static const json::Value kNoMembers = json::Value::object();
  const json::Value& members = data.is_object() ? data : kNoMembers;
  return common::AmountToWords(Member(data, "monto"), common::ResolveCurrencyCode(members));
}

Texts ComposeTexts(const json::Value& data) {
  Texts t;
  t.folio = MemberText(data, "folio");
  t.operation_number = MemberText(data, "numeroDeOperacion");
  t.taker = MemberText(data, "razonSocialTomador");
  t.taker_rut = common::FormatRUT(Member(data, "rutTomador"), Member(data, "dvTomador"));
  t.payee = MemberText(data, "razonSocialBeneficiario");
  t.payee_rut = common::FormatRUT(Member(data, "rutBeneficiario"), Member(data, "dvBeneficiario"));
  t.due_date = common::FechaEscrita(MemberText(data, "fechaVencimiento"));
  t.reference = MemberText(data, "observacion");

  const std::string amount_text = common::FormatAmountCL(
      Member(data, "monto"), MemberText(data, "simboloMoneda"), MemberNumber(data, "decimal"));
  t.amount_line = AmountLine(amount_text, AmountWords(data));

  const std::string delivery = GetDescripcionTipoEntrega(MemberNumber(data, "tipoEntrega"));
  const std::string city = MemberText(data, "ciudad");
  const std::string issue_date = common::FechaEscrita(MemberText(data, "fechaEmision"));
  t.document_line = "Tipo Documento: BOLETA DE GARANTIA PAGADERA A " + delivery;
  t.operation_line = "Numero de operación: " + t.operation_number;
  t.issue_line = "Fecha de emisión: " + city + ", " + issue_date;
  t.taker_line = "Tomador: " + t.taker + " Rut N° " + t.taker_rut;
  t.payee_line = "Beneficiario: " + t.payee + " Rut N° " + t.payee_rut;
  t.payable_line = "PAGADERA A " + delivery;
  t.place_and_date = city + ", " + issue_date;
  t.branch_line = "Sucursal: " + MemberText(data, "sucursalNombre");
  t.amount_label_line = "Monto: " + t.amount_line;
  return t;
}

// The column that centres `length` characters in `room` columns starting at
// `start`; `start` itself when the text does not fit.
int64_t CentredColumn(int64_t start, int64_t room, int64_t length) {
  return length < room ? start + (room - length) / 2 : start;
}

// A text wrapped at `width` columns, one block per line two rows apart; the
// first line alone carries `first_prefix`.
struct WrappedGroup {
  std::string_view text;
  int64_t width;
  int64_t column;
  int64_t first_row;
  double size;
  std::string_view first_prefix = "";
};

void PutWrapped(const WrappedGroup& group, common::Sheet& sheet) {
  const std::vector<std::string> lines =
      common::WrapWords(group.text, std::max<int64_t>(group.width, 1));
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string text = k == 0 ? std::string(group.first_prefix) + lines[k] : lines[k];
    sheet.Put(group.column, group.first_row + 2 * static_cast<int64_t>(k), group.size, text);
  }
}

}  // namespace

std::string GetDescripcionTipoEntrega(int64_t tipo_entrega) {
  switch (tipo_entrega) {
    case 1:
      return "LA VISTA";
    case 2:
      return "PLAZO (AVISO PREVIO 30 DIAS)";
    default:
      return "";
  }
}

Blocks BoletaGarantiaBlocks(const json::Value& data, const printer::PrinterConfig& config) {
  const Texts t = ComposeTexts(data);

  // Widths and centring follow the configured grid, or the one the form is drawn
  // for when the configuration has none.
  const int64_t cols = config.grid_cols > 0 ? config.grid_cols : kFormCols;
  const int64_t width = cols - config.margin_left - config.margin_right;

  const int64_t xc = CentredColumn(0, std::max<int64_t>(width, 1), kReceiptTitle.size());
  // The payable line is centred in the columns from 16 on, never left of the page.
  const int64_t payable_start = std::max<int64_t>(16, -config.margin_left);
  const int64_t xp = CentredColumn(payable_start, std::max<int64_t>(width - payable_start, 1),
                                   base::RuneCount(t.payable_line));

  common::Sheet sheet(config);
  // Upper issue receipt.
  sheet.Put(104, 3, 10, t.folio);
  sheet.Put(xc, 15, 10, kReceiptTitle);
  sheet.Put(10, 20, 8, t.document_line);
  sheet.Put(10, 27, 8, t.operation_line);
  sheet.Put(10, 33, 8, t.issue_line);
  sheet.Put(10, 40, 8, t.taker_line);
  sheet.Put(10, 46, 8, t.payee_line);
  // Lower issue receipt.
  sheet.Put(104, 77, 10, t.folio);
  sheet.Put(xc, 87, 10, kReceiptTitle);
  sheet.Put(10, 92, 8, t.document_line);
  sheet.Put(10, 99, 8, t.operation_line);
  sheet.Put(10, 105, 8, t.issue_line);
  sheet.Put(10, 111, 8, t.taker_line);
  sheet.Put(10, 117, 8, t.payee_line);
  // The guarantee form.
  sheet.Put(xp, 156, 10, t.payable_line);
  sheet.Put(95, 152, 8, t.place_and_date);
  sheet.Put(100, 160, 7, t.branch_line);
  sheet.Put(56, 167, 7, t.taker);
  sheet.Put(42, 170, 7, t.payee);
  sheet.Put(33, 173, 7, t.payee_rut);
  sheet.Put(45, 199, 7, t.taker);
  sheet.Put(44, 202, 7, t.taker_rut);
  sheet.Put(51, 206, 7, t.due_date);
  sheet.Put(30, 212, 7, t.operation_number);

  const WrappedGroup groups[] = {
      {t.amount_label_line, width - 10, 10, 52, 8},
      {t.amount_label_line, width - 10, 10, 123, 8},
      {t.amount_line, width - 38, 38, 176, 7},
      {t.reference, width - 30, 10, 58, 8, "Referencia: "},
      {t.reference, width - 30, 10, 129, 8, "Referencia: "},
      {t.reference, width - 45, 45, 181, 7},
  };
  for (const WrappedGroup& group : groups) PutWrapped(group, sheet);
  return std::move(sheet).Take();
}

}  // namespace dvalorado
