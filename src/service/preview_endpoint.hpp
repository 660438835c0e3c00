#pragma once

#include <memory>
#include <string>

#include "service/cors.hpp"
#include "service/handler.hpp"
#include "service/print_services.hpp"

namespace service {

// The POST /preview handler for the configuration file at `config_path`: takes
// the body of a print request and answers the rendered PDF itself (200,
// Content-Type "application/pdf"), saving and printing nothing and needing no
// printer. A request it cannot render gets the JSON reply /print gives at the
// same step; the same origins are refused. Each preview runs on the server's job
// pool, like a print job.
std::shared_ptr<Handler> NewPreviewHandler(std::string config_path,
                                           std::shared_ptr<const AllowedOrigins> origins,
                                           PrintServices services);

}  // namespace service
