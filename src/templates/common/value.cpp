#include "templates/common/value.hpp"

namespace common {

const Value& Absent() {
  static const Value absent(Value::value_t::discarded);
  return absent;
}

bool IsAbsent(const Value& v) { return v.is_discarded(); }

}  // namespace common
