#include "service/http/listener.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "base/ascii.hpp"
#include "service/http/http_session.hpp"
#include "service/http/listen_address.hpp"
#include "service/http/server_core.hpp"

namespace service {
namespace {

constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
// Set by the build: whether a listener may bind while old connections linger.
constexpr bool kReuseListenAddress = QUORVEL_REUSE_LISTEN_ADDRESS;

// Socket errors as listeners report them, in lower case.
std::string SocketErrorText(const beast::error_code& ec) {
  if (ec == net::error::address_in_use) return "address already in use";
  if (ec == net::error::access_denied) return "permission denied";
  if (ec == net::error::address_family_not_supported) return "address family not supported";
  std::string text = ec.message();
  if (!text.empty()) text[0] = base::AsciiLower(text[0]);
  return text;
}

// The address to bind for `host`: a literal address, or the first IPv4 address
// the name resolves to (else its first address).
base::Result<net::ip::address> HostAddress(net::io_context& context, const std::string& host) {
  beast::error_code ec;
  net::ip::address ip = net::ip::make_address(host, ec);
  if (!ec) return ip;
  tcp::resolver resolver(context);
  auto results = resolver.resolve(host, "", ec);
  if (ec || results.empty()) {
    return base::Error::Make(
        fmt::format("listen tcp: lookup {}: {}", host, ec ? SocketErrorText(ec) : "no such host"));
  }
  for (const auto& entry : results) {
    if (entry.endpoint().address().is_v4()) return entry.endpoint().address();
  }
  return results.begin()->endpoint().address();
}

}  // namespace

Listener::Listener(ServerCore& core, net::io_context& context)
    : core_(core), context_(context), acceptor_(context), retry_(context) {}

base::Error Listener::Listen(const std::string& address_text) {
  base::Result<ListenAddress> parsed = ParseListenAddress(address_text);
  if (!parsed.ok()) return parsed.error().Wrap("listen tcp");
  const ListenAddress& address = parsed.value();

  tcp::endpoint endpoint(tcp::v6(), address.port);
  if (!address.host.empty()) {
    base::Result<net::ip::address> ip = HostAddress(context_, address.host);
    if (!ip.ok()) return ip.error();
    endpoint = tcp::endpoint(ip.value(), address.port);
  }
  std::string shown =
      address.host.empty() ? JoinHostPort("", address.port) : EndpointText(endpoint);

  beast::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec && address.host.empty()) {
    acceptor_.set_option(net::ip::v6_only(false), ec);
    ec = {};
  } else if (ec && address.host.empty()) {
    // No IPv6 here: every IPv4 interface instead.
    endpoint = tcp::endpoint(tcp::v4(), address.port);
    ec = {};
    acceptor_.open(endpoint.protocol(), ec);
  }
  auto fail = [&](std::string_view step) {
    beast::error_code ignored;
    acceptor_.close(ignored);
    return base::Error::Make(
        fmt::format("listen tcp {}: {}: {}", shown, step, SocketErrorText(ec)));
  };
  if (ec) return fail("socket");
  if (kReuseListenAddress) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (ec) return fail("setsockopt");
  acceptor_.bind(endpoint, ec);
  if (ec) return fail("bind");
  acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("listen");
  return base::Error();
}

std::uint16_t Listener::Port() const {
  beast::error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

void Listener::Run() {
  net::post(context_, [self = shared_from_this()] { self->DoAccept(); });
}

void Listener::Close(std::function<void()> closed) {
  net::post(context_, [self = shared_from_this(), closed = std::move(closed)] {
    self->closed_ = true;
    beast::error_code ignored;
    self->acceptor_.close(ignored);
    self->retry_.cancel();
    closed();
  });
}

void Listener::DoAccept() {
  // Close came first; or a wait for room ended after it.
  if (closed_) return;
  if (!MakeRoom()) return;
  acceptor_.async_accept(core_.NextContext(),
                         [self = shared_from_this()](beast::error_code ec, Socket socket) {
                           self->OnAccept(ec, std::move(socket));
                         });
}

void Listener::OnAccept(const beast::error_code& ec, Socket socket) {
  // Close ended the accept; the socket, if any, goes with this handler.
  if (closed_) return;
  if (ec) {
    DoRetryLater();
    return;
  }
  PeerCheck::Verdict verdict = Admit(socket);
  if (!verdict.serve) {
    beast::error_code ignored;
    socket.close(ignored);
    DoAccept();
    return;
  }
  auto session = std::make_shared<HttpSession>(core_, std::move(socket), verdict);
  session->Start();
  DoAccept();
}

PeerCheck::Verdict Listener::Admit(const Socket& socket) {
  beast::error_code ec;
  tcp::endpoint local = socket.local_endpoint(ec);
  if (ec) return {};
  tcp::endpoint remote = socket.remote_endpoint(ec);
  // Reset by the client already: nothing to serve.
  if (ec) return {};
  return core_.peers().Admit(local, remote);
}

// Out of descriptors or the like: try again shortly rather than spin.
void Listener::DoRetryLater() {
  retry_.expires_after(kAcceptRetryDelay);
  retry_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->DoAccept();
  });
}

bool Listener::MakeRoom() {
  ConnectionTable& table = core_.connections();
  auto again = [self = shared_from_this()] {
    net::post(self->context_, [self] { self->DoAccept(); });
  };
  if (!table.WaitForRoom(again)) return true;
  // Full: the longest-idle connection makes room when it has closed (or the
  // table calls back when it declines).
  if (std::shared_ptr<Connection> idle = table.LongestIdle()) idle->Evict();
  return false;
}

}  // namespace service
