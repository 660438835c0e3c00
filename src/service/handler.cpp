#include "service/handler.hpp"

#include "base/ascii.hpp"
#include "base/log.hpp"

namespace service {
namespace {

const std::string* FindHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // Header names are ASCII tokens, so a byte-wise fold suffices.
    if (base::EqualAsciiFold(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace

std::string Request::Header(std::string_view name) const {
  const std::string* value = FindHeader(headers, name);
  return value ? *value : std::string();
}

std::vector<std::string> Request::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    // Header names are ASCII tokens, so a byte-wise fold suffices.
    if (base::EqualAsciiFold(key, name)) values.push_back(value);
  }
  return values;
}

void Response::SetHeader(std::string_view name, std::string value) {
  std::erase_if(headers,
                [name](const auto& header) { return base::EqualAsciiFold(header.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

std::string Response::Header(std::string_view name) const {
  const std::string* value = FindHeader(headers, name);
  return value ? *value : std::string();
}

bool Response::HasHeader(std::string_view name) const {
  return FindHeader(headers, name) != nullptr;
}

void JobHandler::Serve(std::shared_ptr<Exchange> exchange) {
  exchange->RunJob([self = shared_from_this()](JobExchange& job) { self->Run(job); },
                   [self = shared_from_this()](JobExchange& job, std::string_view what) {
                     self->Failed(job, what);
                   },
                   [self = shared_from_this()](JobExchange& job) { self->Refused(job); });
}

void JobHandler::Refused(JobExchange& job) const {
  WriteBusy(job.response());
  job.Send();
}

void WriteBusy(Response& response) {
  response.status = 503;
  response.SetHeader("Retry-After", std::to_string(kBusyRetrySeconds));
}

void JobHandler::Failed(JobExchange& job, std::string_view what) const {
  job.response() = Response();
  job.response().status = 500;
  job.Send();
  base::Logf("job failed: {}", what);
}

}  // namespace service
