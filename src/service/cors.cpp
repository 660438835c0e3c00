#include "service/cors.hpp"

#include <utility>

#include "base/unicode.hpp"

namespace service {

AllowedOrigins::AllowedOrigins(const std::vector<std::string>& list) {
  for (const std::string& entry : list) {
    std::string_view origin = base::TrimSpace(entry);
    if (origin.empty()) continue;
    if (origin == "*") {
      allow_all_ = true;
    } else {
      origins_.emplace(origin);
    }
  }
}

bool AllowedOrigins::Lists(std::string_view origin) const {
  return origins_.find(origin) != origins_.end();
}

std::vector<std::string> CorsOriginList(std::string_view setting) {
  std::string_view value = base::TrimSpace(setting);
  if (value.empty()) return {"*"};
  std::vector<std::string> list;
  for (;;) {
    std::size_t comma = value.find(',');
    list.emplace_back(value.substr(0, comma));
    if (comma == std::string_view::npos) return list;
    value.remove_prefix(comma + 1);
  }
}

namespace {

class CorsMiddleware : public Handler {
 public:
  CorsMiddleware(std::shared_ptr<const AllowedOrigins> origins, std::shared_ptr<Handler> next)
      : origins_(std::move(origins)), next_(std::move(next)) {}

  void Serve(std::shared_ptr<Exchange> exchange) override {
    const Request& request = exchange->request();
    Response& response = exchange->response();
    std::string origin = request.Header("Origin");
    if (!origin.empty()) {
      if (origins_->allow_all()) {
        response.SetHeader("Access-Control-Allow-Origin", "*");
      } else if (origins_->Lists(origin)) {
        response.SetHeader("Access-Control-Allow-Origin", origin);
        response.SetHeader("Vary", "Origin");
      }
      response.SetHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      response.SetHeader("Access-Control-Allow-Headers", "Content-Type, Authorization");
      response.SetHeader("Access-Control-Max-Age", "600");
    }
    if (request.method == "OPTIONS") {
      response.status = 204;
      exchange->Send();
      return;
    }
    next_->Serve(std::move(exchange));
  }

 private:
  const std::shared_ptr<const AllowedOrigins> origins_;
  const std::shared_ptr<Handler> next_;
};

}  // namespace

std::shared_ptr<Handler> NewCorsMiddleware(std::shared_ptr<const AllowedOrigins> origins,
                                           std::shared_ptr<Handler> next) {
  return std::make_shared<CorsMiddleware>(std::move(origins), std::move(next));
}

}  // namespace service
