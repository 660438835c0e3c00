#pragma once

#include <map>
#include <memory>
#include <string>

#include "service/handler.hpp"

namespace service {

// Routes each request by the exact path of its target; a path without a route
// gets the plain "404 page not found" reply.
class Router : public Handler {
 public:
  void Handle(std::string path, std::shared_ptr<Handler> handler);
  void Serve(std::shared_ptr<Exchange> exchange) override;

 private:
  std::map<std::string, std::shared_ptr<Handler>, std::less<>> routes_;
};

// Answers 404 with the text "404 page not found" and a line feed.
void NotFound(Exchange& exchange);

}  // namespace service
