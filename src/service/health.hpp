#pragma once

#include <memory>

#include "service/handler.hpp"

namespace service {

// Answers every request with status 200 and the text "ok"; logs nothing.
std::shared_ptr<Handler> NewHealthHandler();

}  // namespace service
