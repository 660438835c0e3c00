#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "templates/common/value.hpp"

namespace common {

// Reads one request's data object by dotted path ("printData.serie").
class DataView {
 public:
  explicit DataView(const Value& data) : data_(data) {}

  const Value& data() const { return data_; }

  // The value at `path` (each piece a member name, case-sensitive; lists are never
  // indexed), or Absent() when a member is missing, null, or not inside an object.
  const Value& ValueAt(std::string_view path) const;

  // The default text form of ValueAt(path), trimmed; empty for absent and null.
  std::string TextAt(std::string_view path) const;

  // "A, else B": the first path whose TextAt is not empty (empty text when none).
  std::string TextAtFirst(std::initializer_list<std::string_view> paths) const;

  // The first path whose ValueAt is not absent (Absent() when none).
  const Value& ValueAtFirst(std::initializer_list<std::string_view> paths) const;

 private:
  const Value& data_;
};

}  // namespace common
