#pragma once

#include <memory>

#include "service/handler.hpp"
#include "service/origins.hpp"

namespace service {

// Sets the CORS headers of every request that carries an Origin, naming the
// origin only when `origins` allows it; answers OPTIONS with 204 on any path and
// passes every other request to `next`. An OPTIONS from an allowed origin
// carrying "Access-Control-Request-Private-Network: true" also gets
// "Access-Control-Allow-Private-Network: true".
std::shared_ptr<Handler> NewCorsMiddleware(std::shared_ptr<const AllowedOrigins> origins,
                                           std::shared_ptr<Handler> next);

}  // namespace service
