// Feeds arbitrary bytes through every function of the formatting library: as a
// text, as JSON request data, and as the bits of numbers the program passes
// itself. Besides the sanitizers' checks it aborts when a promise that holds for
// any input is broken (line widths, round trips, the set of currency codes).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "json/parse.hpp"
#include "templates/common/currency.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/value.hpp"
#include "templates/common/words.hpp"
#include "templates/common/wrap.hpp"

namespace {

using common::Value;

// Members of a decoded object that are visited, so that huge objects stay quick.
constexpr int kMaxMembers = 64;

void Require(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// The text with its line breaks made line feeds and then removed: what the
// lines of WrapAnywhere add up to.
std::string WithoutLineBreaks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool StartsOrEndsWithSpace(std::string_view s) { return base::TrimSpace(s).size() != s.size(); }

void FuzzWrap(std::string_view text) {
  for (int64_t width : {0, 1, 3, 10, 80}) {
    auto anywhere = common::WrapAnywhere(text, width);
    auto words = common::WrapWords(text, width);
    if (width <= 0) {
      Require(anywhere.size() == 1 && words.size() == 1, "no width gives one line");
      continue;
    }
    std::string joined;
    for (const std::string& line : anywhere) {
      Require(static_cast<int64_t>(base::RuneCount(line)) <= width, "WrapAnywhere width");
      Require(!HasLineBreak(line), "WrapAnywhere line break");
      joined += line;
    }
    Require(joined == WithoutLineBreaks(text), "WrapAnywhere keeps every character");
    for (const std::string& line : words) {
      Require(static_cast<int64_t>(base::RuneCount(line)) <= width, "WrapWords width");
      Require(!HasLineBreak(line), "WrapWords line break");
      Require(!StartsOrEndsWithSpace(line), "WrapWords trims lines");
    }
  }
}

void FuzzDates(std::string_view text) {
  std::string trimmed(base::TrimSpace(text));
  std::string slash = common::FormatDateSlash(text);
  if (slash != trimmed) {
    Require(slash.size() >= 10 && slash[2] == '/' && slash[5] == '/', "dd/mm/yyyy");
  }
  std::string words = common::FechaEscrita(text);
  if (words != trimmed) Require(words.find(" de ") != std::string::npos, "day de MONTH de year");
}

void FuzzWholeNumber(int64_t n, int64_t divisor) {
  common::detail::Millones(n);
  common::detail::Miles(n);
  common::detail::Centenas(n);
  common::detail::Decenas(n);
  common::detail::Unidades(n);
  common::detail::DecenasY("treinta", n);
  for (int64_t d : {int64_t{1000}, int64_t{1000000}, int64_t{0}, int64_t{-1}, divisor}) {
    common::detail::Seccion(n, d, "mil", "mil");
  }
}

void FuzzValue(const Value& v, std::string_view text, int64_t decimals) {
  std::string shown = common::DefaultText(v);
  common::ToIntDefault(v, -1);
  common::ToIntString(v);
  common::FormatRUT(v, v);
  common::FormatRUT(v, Value(std::string(text)));
  double x = common::ToFloat(v);
  for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{2}, decimals}) {
    std::string amount = common::FormatAmountCL(v, "$", d);
    Require(amount.empty() == std::isnan(x), "an amount is empty only when unreadable");
  }
  for (std::string_view code : {"CLP", "UF", "USD", "xx"}) common::AmountToWords(v, code);
  common::AmountToWords(v, text);
  common::AmountToWordsDesc(v, text);
  common::AmountToWordsPlain(v);
  std::string code = common::ResolveCurrencyCode(v);
  Require(code == "CLP" || code == "UF" || code == "USD", "one of three currency codes");
  FuzzDates(shown);
}

// A float's default text reads back as the same float.
void FuzzFloatText(double x) {
  std::string text = common::DefaultText(Value(x));
  if (!std::isfinite(x)) return;
  double back = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), back);
  Require(res.ec == std::errc() && res.ptr == text.data() + text.size(), "float text reads");
  Require(back == x && std::signbit(back) == std::signbit(x), "float text round trip");
}

void FuzzData(const Value& data, std::string_view text, int64_t decimals) {
  common::DataView view(data);
  view.ValueAt(text);
  view.TextAt(text);
  view.TextAtFirst({text, "printData.serie", ""});
  view.ValueAtFirst({text, "a.b"});
  FuzzValue(data, text, decimals);
  if (!data.is_object() && !data.is_array()) return;
  int visited = 0;
  for (auto it = data.begin(); it != data.end() && visited < kMaxMembers; ++it, ++visited) {
    if (data.is_object()) {
      Require(view.TextAt(it.key()) == view.TextAtFirst({it.key()}), "TextAtFirst of one");
    }
    FuzzValue(*it, text, decimals);
    if (it->is_string()) FuzzWrap(it->get_ref<const std::string&>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);

  int64_t n = 0, divisor = 0;
  double x = 0;
  std::memcpy(&n, bytes, std::min(size, sizeof n));
  std::memcpy(&x, bytes, std::min(size, sizeof x));
  if (size > 8) std::memcpy(&divisor, bytes + 8, std::min(size - 8, sizeof divisor));
  int64_t decimals = size > 0 ? bytes[size - 1] % 40 - 5 : 0;

  common::IsAllDigits(text);
  common::FormatThousandsDots(text);
  FuzzWrap(text);
  FuzzDates(text);
  FuzzWholeNumber(n, divisor);
  FuzzFloatText(x);
  FuzzValue(Value(std::string(text)), text, decimals);
  FuzzValue(Value(n), text, decimals);
  FuzzValue(Value(x), text, decimals);

  auto doc = json::Parse(text);
  if (doc.ok()) FuzzData(doc.value().value, text, decimals);
  return 0;
}
