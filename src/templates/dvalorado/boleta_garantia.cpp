#include "templates/dvalorado/boleta_garantia.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "base/unicode.hpp"
#include "templates/common/currency.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/value.hpp"
#include "templates/common/words.hpp"
#include "templates/common/wrap.hpp"
#include "templates/dvalorado/amount_line.hpp"

namespace dvalorado {
namespace {

using templates::Block;
using templates::Blocks;

constexpr std::string_view kReceiptTitle = "COMPROBANTE DE EMISION";

// This form reads top-level members only, never by path.
const json::Value& memberValue(const json::Value& data, const char* name) {
  if (!data.is_object()) return common::Absent();
  auto it = data.find(name);
  return it == data.end() ? common::Absent() : *it;
}

// The member's default text form, untrimmed; empty for a missing or null member.
std::string memberText(const json::Value& data, const char* name) {
  const json::Value& v = memberValue(data, name);
  if (common::IsAbsent(v) || v.is_null()) return "";
  return common::DefaultText(v);
}

// The member text when it is exactly an optional sign and decimal digits that fit
// 64 bits; 0 otherwise (blanks, a point or an exponent make it unreadable).
int64_t memberNumber(const json::Value& data, const char* name) {
  const std::string text = memberText(data, name);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::string_view unsigned_part = digits;
  if (!unsigned_part.empty() && unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
  if (unsigned_part.empty() || !common::isAllDigits(unsigned_part)) return 0;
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

std::string amountWords(const json::Value& data) {
  std::string words = memberText(data, "montoTexto");
  if (!words.empty()) return words;
  static const json::Value kNoMembers = json::Value::object();
  const json::Value& members = data.is_object() ? data : kNoMembers;
  return common::AmountToWords(memberValue(data, "monto"), common::ResolveCurrencyCode(members));
}

Texts composeTexts(const json::Value& data) {
  Texts t;
  t.folio = memberText(data, "folio");
  t.operation_number = memberText(data, "numeroDeOperacion");
  t.taker = memberText(data, "razonSocialTomador");
  t.taker_rut = common::FormatRUT(memberValue(data, "rutTomador"), memberValue(data, "dvTomador"));
  t.payee = memberText(data, "razonSocialBeneficiario");
  t.payee_rut =
      common::FormatRUT(memberValue(data, "rutBeneficiario"), memberValue(data, "dvBeneficiario"));
  t.due_date = common::FechaEscrita(memberText(data, "fechaVencimiento"));
  t.reference = memberText(data, "observacion");

  const std::string amount_text = common::FormatAmountCL(
      memberValue(data, "monto"), memberText(data, "simboloMoneda"), memberNumber(data, "decimal"));
  t.amount_line = amountLine(amount_text, amountWords(data));

  const std::string delivery = getDescripcionTipoEntrega(memberNumber(data, "tipoEntrega"));
  const std::string city = memberText(data, "ciudad");
  const std::string issue_date = common::FechaEscrita(memberText(data, "fechaEmision"));
  t.document_line = "Tipo Documento: BOLETA DE GARANTIA PAGADERA A " + delivery;
  t.operation_line = "Numero de operación: " + t.operation_number;
  t.issue_line = "Fecha de emisión: " + city + ", " + issue_date;
  t.taker_line = "Tomador: " + t.taker + " Rut N° " + t.taker_rut;
  t.payee_line = "Beneficiario: " + t.payee + " Rut N° " + t.payee_rut;
  t.payable_line = "PAGADERA A " + delivery;
  t.place_and_date = city + ", " + issue_date;
  t.branch_line = "Sucursal: " + memberText(data, "sucursalNombre");
  t.amount_label_line = "Monto: " + t.amount_line;
  return t;
}

// The column that centres `length` characters in `room` columns starting at
// `start`; `start` itself when the text does not fit.
int64_t centredColumn(int64_t start, int64_t room, int64_t length) {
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

void appendWrapped(const WrappedGroup& group, Blocks* blocks) {
  const std::vector<std::string> lines =
      common::WrapWords(group.text, std::max<int64_t>(group.width, 1));
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string text = k == 0 ? std::string(group.first_prefix) + lines[k] : lines[k];
    blocks->push_back(Block{group.column, group.first_row + 2 * static_cast<int64_t>(k),
                            std::move(text), group.size});
  }
}

}  // namespace

std::string getDescripcionTipoEntrega(int64_t tipo_entrega) {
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
  const Texts t = composeTexts(data);

  const int64_t L = config.MarginLeft;
  const int64_t T = config.MarginTop;
  const int64_t R = config.MarginRight;
  const int64_t C = config.GridCols > 0 ? config.GridCols : 130;
  const int64_t W = C - L - R;

  const int64_t xc = centredColumn(L, std::max<int64_t>(W, 1), kReceiptTitle.size());
  const int64_t payable_start = std::max<int64_t>(L + 16, 0);
  const int64_t xp = centredColumn(payable_start, std::max<int64_t>(C - payable_start - R, 1),
                                   base::RuneCount(t.payable_line));
  const std::string title(kReceiptTitle);

  Blocks blocks = {
      // Upper issue receipt.
      {L + 104, T + 3, t.folio, 10},
      {xc, T + 15, title, 10},
      {L + 10, T + 20, t.document_line, 8},
      {L + 10, T + 27, t.operation_line, 8},
      {L + 10, T + 33, t.issue_line, 8},
      {L + 10, T + 40, t.taker_line, 8},
      {L + 10, T + 46, t.payee_line, 8},
      // Lower issue receipt.
      {L + 104, T + 77, t.folio, 10},
      {xc, T + 87, title, 10},
      {L + 10, T + 92, t.document_line, 8},
      {L + 10, T + 99, t.operation_line, 8},
      {L + 10, T + 105, t.issue_line, 8},
      {L + 10, T + 111, t.taker_line, 8},
      {L + 10, T + 117, t.payee_line, 8},
      // The guarantee form.
      {xp, T + 156, t.payable_line, 10},
      {L + 95, T + 152, t.place_and_date, 8},
      {L + 100, T + 160, t.branch_line, 7},
      {L + 56, T + 167, t.taker, 7},
      {L + 42, T + 170, t.payee, 7},
      {L + 33, T + 173, t.payee_rut, 7},
      {L + 45, T + 199, t.taker, 7},
      {L + 44, T + 202, t.taker_rut, 7},
      {L + 51, T + 206, t.due_date, 7},
      {L + 30, T + 212, t.operation_number, 7},
  };

  const WrappedGroup groups[] = {
      {t.amount_label_line, W - 10, L + 10, T + 52, 8},
      {t.amount_label_line, W - 10, L + 10, T + 123, 8},
      {t.amount_line, W - 38, L + 38, T + 176, 7},
      {t.reference, W - 30, L + 10, T + 58, 8, "Referencia: "},
      {t.reference, W - 30, L + 10, T + 129, 8, "Referencia: "},
      {t.reference, W - 45, L + 45, T + 181, 7},
  };
  for (const WrappedGroup& group : groups) appendWrapped(group, &blocks);
  return blocks;
}

}  // namespace dvalorado
