#pragma once

#include <memory>
#include <string>
#include <vector>

#include "service/handler.hpp"

namespace service {

// The service's routes — /pcname, /healthz, and /print and /preview for the configuration file
// at `config_path` — behind the CORS layer for the origins in `cors_list` (as
// CorsOriginList makes it from CORS_ALLOW_ORIGINS).
std::shared_ptr<Handler> MakeServiceHandler(const std::string& config_path,
                                            const std::vector<std::string>& cors_list);

}  // namespace service
