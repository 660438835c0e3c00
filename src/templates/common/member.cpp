#include "templates/common/member.hpp"

namespace common {

const Value& Member(const Value& object, std::string_view name) {
  if (!object.is_object()) return Absent();
  auto it = object.find(name);
  return it == object.end() ? Absent() : *it;
}

std::string MemberText(const Value& object, std::string_view name) {
  const Value& v = Member(object, name);
  if (IsAbsent(v) || v.is_null()) return "";
  return DefaultText(v);
}

}  // namespace common
