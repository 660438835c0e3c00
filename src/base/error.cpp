#include "base/error.hpp"

namespace base {

Error Error::Make(std::string message, ErrorKind kind) {
  Error e;
  e.failed_ = true;
  e.kind_ = kind;
  e.message_ = std::move(message);
  return e;
}

Error Error::Wrap(std::string_view context) const {
  if (!failed_) return *this;
  return Make(std::string(context) + ": " + message_, kind_);
}

}  // namespace base
