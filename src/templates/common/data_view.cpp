#include "templates/common/data_view.hpp"

#include "base/unicode.hpp"

namespace common {

const Value& DataView::ValueAt(std::string_view path) const {
  const Value* current = &data_;
  // Every "." starts a new piece, so "a..b" has an empty middle piece and the
  // empty path is one empty piece.
  while (true) {
    std::size_t dot = path.find('.');
    std::string_view piece = path.substr(0, dot);
    if (!current->is_object()) return Absent();
    auto it = current->find(piece);
    if (it == current->end() || it->is_null()) return Absent();
    current = &*it;
    if (dot == std::string_view::npos) return *current;
    path.remove_prefix(dot + 1);
  }
}

std::string DataView::TextAt(std::string_view path) const {
  const Value& v = ValueAt(path);
  if (IsAbsent(v)) return "";
  std::string text = DefaultText(v);
  std::string_view trimmed = base::TrimSpace(text);
  if (trimmed == "<nil>") return "";
  return std::string(trimmed);
}

std::string DataView::TextAtFirst(std::initializer_list<std::string_view> paths) const {
  for (std::string_view path : paths) {
    std::string text = TextAt(path);
    if (!text.empty()) return text;
  }
  return "";
}

const Value& DataView::ValueAtFirst(std::initializer_list<std::string_view> paths) const {
  for (std::string_view path : paths) {
    const Value& v = ValueAt(path);
    if (!IsAbsent(v)) return v;
  }
  return Absent();
}

}  // namespace common
