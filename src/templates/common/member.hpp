#pragma once

#include <string>
#include <string_view>

#include "templates/common/value.hpp"

namespace common {

// The member `name` of `object` as sent (a null member stays null), or Absent()
// when `object` is not an object or has no such member. Names match exactly;
// unlike DataView, no path is followed.
const Value& Member(const Value& object, std::string_view name);

// The default text form of Member(object, name), untrimmed; empty text for a
// missing or null member.
std::string MemberText(const Value& object, std::string_view name);

}  // namespace common
