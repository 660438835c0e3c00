#include "service/http/net.hpp"

#include "service/http/listen_address.hpp"

namespace service {

std::string EndpointText(const tcp::endpoint& endpoint) {
  net::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return JoinHostPort(address.to_string(), endpoint.port());
}

}  // namespace service
