#include "service/router.hpp"

#include <utility>

namespace service {

void Router::Handle(std::string path, std::shared_ptr<Handler> handler) {
  routes_[std::move(path)] = std::move(handler);
}

void Router::Serve(std::shared_ptr<Exchange> exchange) {
  auto route = routes_.find(exchange->request().path);
  if (route == routes_.end()) {
    NotFound(*exchange);
    return;
  }
  route->second->Serve(std::move(exchange));
}

void NotFound(Exchange& exchange) {
  Response& response = exchange.response();
  response.status = 404;
  response.SetHeader("Content-Type", "text/plain; charset=utf-8");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  response.body = "404 page not found\n";
  exchange.Send();
}

}  // namespace service
