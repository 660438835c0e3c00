#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace service {

// The percent-decoded path of a request target: "/a%20b?x=1" gives "/a b",
// "http://host/p" gives "/p", "*" gives "*". An error for a target of any other
// form or with a malformed escape.
base::Result<std::string> RequestPath(std::string_view target);

}  // namespace service
