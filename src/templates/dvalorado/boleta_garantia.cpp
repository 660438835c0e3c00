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

void AppendWrapped(const WrappedGroup& group, Blocks* blocks) {
  const std::vector<std::string> lines =
      common::WrapWords(group.text, std::max<int64_t>(group.width, 1));
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string text = k == 0 ? std::string(group.first_prefix) + lines[k] : lines[k];
    blocks->push_back(Block{group.column, group.first_row + 2 * static_cast<int64_t>(k),
                            std::move(text), group.size});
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

  const int64_t left = config.margin_left;
  const int64_t top = config.margin_top;
  const int64_t right = config.margin_right;
  const int64_t cols = config.grid_cols > 0 ? config.grid_cols : 130;
  const int64_t width = cols - left - right;

  const int64_t xc = CentredColumn(left, std::max<int64_t>(width, 1), kReceiptTitle.size());
  const int64_t payable_start = std::max<int64_t>(left + 16, 0);
  const int64_t xp =
      CentredColumn(payable_start, std::max<int64_t>(cols - payable_start - right, 1),
                    base::RuneCount(t.payable_line));
  const std::string title(kReceiptTitle);

  Blocks blocks = {
      // Upper issue receipt.
      {left + 104, top + 3, t.folio, 10},
      {xc, top + 15, title, 10},
      {left + 10, top + 20, t.document_line, 8},
      {left + 10, top + 27, t.operation_line, 8},
      {left + 10, top + 33, t.issue_line, 8},
      {left + 10, top + 40, t.taker_line, 8},
      {left + 10, top + 46, t.payee_line, 8},
      // Lower issue receipt.
      {left + 104, top + 77, t.folio, 10},
      {xc, top + 87, title, 10},
      {left + 10, top + 92, t.document_line, 8},
      {left + 10, top + 99, t.operation_line, 8},
      {left + 10, top + 105, t.issue_line, 8},
      {left + 10, top + 111, t.taker_line, 8},
      {left + 10, top + 117, t.payee_line, 8},
      // The guarantee form.
      {xp, top + 156, t.payable_line, 10},
      {left + 95, top + 152, t.place_and_date, 8},
      {left + 100, top + 160, t.branch_line, 7},
      {left + 56, top + 167, t.taker, 7},
      {left + 42, top + 170, t.payee, 7},
      {left + 33, top + 173, t.payee_rut, 7},
      {left + 45, top + 199, t.taker, 7},
      {left + 44, top + 202, t.taker_rut, 7},
      {left + 51, top + 206, t.due_date, 7},
      {left + 30, top + 212, t.operation_number, 7},
  };

  const WrappedGroup groups[] = {
      {t.amount_label_line, width - 10, left + 10, top + 52, 8},
      {t.amount_label_line, width - 10, left + 10, top + 123, 8},
      {t.amount_line, width - 38, left + 38, top + 176, 7},
      {t.reference, width - 30, left + 10, top + 58, 8, "Referencia: "},
      {t.reference, width - 30, left + 10, top + 129, 8, "Referencia: "},
      {t.reference, width - 45, left + 45, top + 181, 7},
  };
  for (const WrappedGroup& group : groups) AppendWrapped(group, &blocks);
  return blocks;
}

}  // namespace dvalorado
