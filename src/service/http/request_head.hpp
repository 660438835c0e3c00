#pragma once

#include <string>

#include "base/error.hpp"
#include "service/handler.hpp"
#include "service/http/net.hpp"

namespace service {

// The request a handler sees, made from a parsed head and the peer's address;
// an error when the target is not one the server serves (see RequestPath).
base::Result<Request> RequestFromHead(const http::request_header<>& head,
                                      std::string remote_address);

}  // namespace service
