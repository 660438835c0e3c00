#pragma once

// The names the transport uses for Boost.Asio and Boost.Beast.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <string>

namespace service {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Every connection lives on one I/O thread's context, so its handlers never run
// at the same time and need no strand.
using IoExecutor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, IoExecutor>;
using TcpStream = beast::basic_stream<tcp, IoExecutor, beast::unlimited_rate_policy>;

// A peer or local endpoint as "address:port", an IPv4-mapped address as IPv4.
std::string EndpointText(const tcp::endpoint& endpoint);

}  // namespace service
