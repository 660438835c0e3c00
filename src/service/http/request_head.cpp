#include "service/http/request_head.hpp"

#include <iterator>
#include <utility>

#include "service/http/request_target.hpp"

namespace service {

base::Result<Request> RequestFromHead(const http::request_header<>& head,
                                      std::string remote_address) {
  Request request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  base::Result<std::string> path = RequestPath(request.target);
  if (!path.ok()) return path.error();
  request.path = std::move(path).value();
  request.headers.reserve(std::distance(head.begin(), head.end()));
  for (const auto& field : head) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.remote_address = std::move(remote_address);
  return request;
}

}  // namespace service
