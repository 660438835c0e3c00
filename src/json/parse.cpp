#include "json/parse.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "base/unicode.hpp"

namespace json {
namespace {

// Replaces every invalid UTF-8 sequence by U+FFFD, so that texts holding stray
// bytes still decode (outside texts such bytes stay a syntax error).
std::string WithValidUtf8(std::string_view text) {
  if (base::IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t pos = 0; pos < text.size();)
    base::AppendRune(&out, base::DecodeRune(text, &pos));
  return out;
}

// The code unit of the escape "\uXXXX" at text[pos], or -1 when there is none.
int EscapedCodeUnit(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Replaces every escaped surrogate that is not half of a pair by the escape of
// U+FFFD, as JSON allows such escapes in texts. Browsers send them for a text
// cut in the middle of a character that needs two UTF-16 units.
std::string WithPairedSurrogates(std::string input) {
  if (input.find("\\u") == std::string::npos) return input;
  std::string out;
  out.reserve(input.size());
  bool in_text = false;
  for (std::size_t pos = 0; pos < input.size();) {
    const char c = input[pos];
    if (!in_text || c != '\\') {
      if (c == '"') in_text = !in_text;
      out += c;
      ++pos;
      continue;
    }
    const int unit = EscapedCodeUnit(input, pos);
    if (unit < 0) {  // another escape: copied with the character it escapes
      out.append(input, pos, 2);
      pos += 2;
      continue;
    }
    if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedCodeUnit(input, pos + 6))) {
      out.append(input, pos, 12);
      pos += 12;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out += "\\ufffd";
    } else {
      out.append(input, pos, 6);
    }
    pos += 6;
  }
  return out;
}

// Builds the document tree from parser events: numbers as floats, the last of
// repeated member names kept, the top-level member order recorded.
class TreeBuilder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  bool null() { return Add(Value(nullptr)); }
  bool boolean(bool b) { return Add(Value(b)); }
  bool number_integer(number_integer_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_unsigned(number_unsigned_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_float(number_float_t x, const string_t& text) {
    if (!std::isfinite(x)) return Fail("number " + text + " is out of range");
    return Add(Value(x));
  }
  bool string(string_t& s) { return Add(Value(std::move(s))); }
  bool binary(binary_t&) { return Fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return Open(Value::object()); }
  bool key(string_t& k) {
    if (stack_.size() == 1) doc_.member_order.push_back(k);
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Value::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return Fail(e.what());
  }

  base::Result<Document> Finish(bool parsed) && {
    if (!parsed || !error_.empty()) {
      return base::Error::Make(error_.empty() ? "invalid json" : error_);
    }
    return std::move(doc_);
  }

 private:
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  Value* Slot() {
    if (stack_.empty()) return &doc_.value;
    Value& parent = *stack_.back();
    if (parent.is_object()) return &parent[key_];
    parent.push_back(Value());
    return &parent.back();
  }

  bool Add(Value v) {
    *Slot() = std::move(v);
    return true;
  }

  bool Open(Value container) {
    if (stack_.size() >= kMaxNesting) {
      return Fail(fmt::format("nesting deeper than {} levels", kMaxNesting));
    }
    Value* slot = Slot();
    *slot = std::move(container);
    stack_.push_back(slot);
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  Document doc_;
  std::vector<Value*> stack_;
  std::string key_;
  std::string error_;
};

}  // namespace

base::Result<Document> Parse(std::string_view text) {
  // The parser would skip a byte-order mark, but it is not white space in JSON.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return base::Error::Make("invalid character U+FEFF looking for beginning of value");
  }
  std::string input = WithPairedSurrogates(WithValidUtf8(text));
  TreeBuilder builder;
  bool parsed = Value::sax_parse(input, &builder, nlohmann::json::input_format_t::json, true);
  return std::move(builder).Finish(parsed);
}

const Value* FindMember(const Document& doc, std::string_view name) {
  for (auto it = doc.member_order.rbegin(); it != doc.member_order.rend(); ++it) {
    if (base::EqualFold(*it, name)) return &doc.value.at(*it);
  }
  return nullptr;
}

Value* FindMember(Document& doc, std::string_view name) {
  return const_cast<Value*>(FindMember(std::as_const(doc), name));
}

}  // namespace json
