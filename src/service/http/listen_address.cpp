#include "service/http/listen_address.hpp"

#include <fmt/format.h>

namespace service {
namespace {

base::Error AddressError(std::string_view address, std::string_view why) {
  return base::Error::Make(fmt::format("address {}: {}", address, why));
}

}  // namespace

base::Result<ListenAddress> ParseListenAddress(std::string_view address) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return AddressError(address, "missing port in address");

  std::string_view host = address.substr(0, colon);
  if (!host.empty() && host.front() == '[') {
    if (host.back() != ']') return AddressError(address, "missing ']' in address");
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return AddressError(address, "too many colons in address");
  } else if (host.find_first_of("[]") != std::string_view::npos) {
    return AddressError(address, "unexpected bracket in address");
  }

  std::string_view digits = address.substr(colon + 1);  // empty: any free port
  if (digits.size() > 5) return AddressError(address, "invalid port");
  uint32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return AddressError(address, "invalid port");
    port = port * 10 + uint32_t(c - '0');
  }
  if (port > 65535) return AddressError(address, "invalid port");
  return ListenAddress{std::string(host), uint16_t(port)};
}

std::string JoinHostPort(std::string_view host, uint16_t port) {
  if (host.find(':') != std::string_view::npos) return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

}  // namespace service
