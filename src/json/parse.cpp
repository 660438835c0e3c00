#include "json/parse.hpp"

#include <cmath>
#include <utility>

#include "base/unicode.hpp"

namespace json {
namespace {

constexpr std::size_t kMaxDepth = 10000;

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
    if (stack_.size() >= kMaxDepth) return Fail("exceeded max depth");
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
  std::string input = WithValidUtf8(text);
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

}  // namespace json
