#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace service {

// A listen address split into its parts.
struct ListenAddress {
  std::string host;  // empty: every interface; brackets of an IPv6 host removed
  uint16_t port = 0;
};

// Splits "host:port", "[v6host]:port" or ":port". Errors read like
// "address 18080: missing port in address".
base::Result<ListenAddress> ParseListenAddress(std::string_view address);

// host:port as listeners print it: ":18080", "127.0.0.1:80", "[::1]:80".
std::string JoinHostPort(std::string_view host, uint16_t port);

}  // namespace service
