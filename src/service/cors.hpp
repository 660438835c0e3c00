#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "service/handler.hpp"

namespace service {

// The browser origins the service answers, built once and read-only afterwards.
class AllowedOrigins {
 public:
  // Each entry is trimmed; empty entries are dropped; "*" allows every origin;
  // any other entry is an origin compared byte for byte.
  explicit AllowedOrigins(const std::vector<std::string>& list);

  bool allow_all() const { return allow_all_; }
  // True when `origin` is one of the listed origins.
  bool Lists(std::string_view origin) const;
  // True when every origin is allowed or `origin` is listed.
  bool Allows(std::string_view origin) const { return allow_all_ || Lists(origin); }

 private:
  bool allow_all_ = false;
  std::set<std::string, std::less<>> origins_;
};

// The origin list of a CORS_ALLOW_ORIGINS value: the trimmed value split at every
// ",", or the one entry "*" when the trimmed value is empty.
std::vector<std::string> CorsOriginList(std::string_view setting);

// Sets the CORS headers of every request that carries an Origin, answers OPTIONS
// with 204 on any path, and passes every other request to `next`.
std::shared_ptr<Handler> NewCorsMiddleware(std::shared_ptr<const AllowedOrigins> origins,
                                           std::shared_ptr<Handler> next);

}  // namespace service
