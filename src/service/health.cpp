#include "service/health.hpp"

namespace service {
namespace {

class HealthHandler : public Handler {
 public:
  void Serve(std::shared_ptr<Exchange> exchange) override {
    Response& response = exchange->response();
    response.status = 200;
    response.SetHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "ok";
    exchange->Send();
  }
};

}  // namespace

std::shared_ptr<Handler> NewHealthHandler() { return std::make_shared<HealthHandler>(); }

}  // namespace service
