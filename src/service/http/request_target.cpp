#include "service/http/request_target.hpp"

namespace service {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

base::Result<std::string> PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    int high = i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
    int low = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
    if (high < 0 || low < 0) return base::Error::Make("invalid URL escape in request target");
    out += char(high * 16 + low);
    i += 2;
  }
  return out;
}

// The target without its scheme and authority when it is in absolute form.
std::string_view StripAuthority(std::string_view target) {
  std::size_t scheme_end = target.find("://");
  if (scheme_end == std::string_view::npos) return target;
  std::string_view rest = target.substr(scheme_end + 3);
  std::size_t path = rest.find_first_of("/?");
  return path == std::string_view::npos ? std::string_view() : rest.substr(path);
}

}  // namespace

base::Result<std::string> RequestPath(std::string_view target) {
  if (target == "*") return std::string("*");
  std::string_view path = target;
  if (path.empty() || path.front() != '/') {
    path = StripAuthority(target);
    if (path.data() == target.data()) return base::Error::Make("invalid request target");
  }
  path = path.substr(0, path.find('?'));
  return PercentDecode(path);
}

}  // namespace service
