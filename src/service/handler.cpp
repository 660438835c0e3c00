#include "service/handler.hpp"

#include <utility>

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

// A job step's exchange whose Send first flushes the log lines the step holds
// back, so that a client that has its answer finds every line logged before it
// in the log file.
class FlushingJobExchange final : public JobExchange {
 public:
  explicit FlushingJobExchange(JobExchange& job) : job_(job) {}

  const Request& request() const override { return job_.request(); }
  Response& response() override { return job_.response(); }

  void Send() override {
    base::FlushLog();
    job_.Send();
  }

  void ReadBodyThen(std::size_t limit, BodyStep next) override;

 private:
  JobExchange& job_;
};

// Runs one step of a job with its log lines flushed once before its reply and
// once at its end, instead of once per line.
void RunStep(JobExchange& job, const JobStep& step) {
  base::HeldLogFlush hold;
  FlushingJobExchange flushing(job);
  step(flushing);
}

void FlushingJobExchange::ReadBodyThen(std::size_t limit, BodyStep next) {
  job_.ReadBodyThen(
      limit, [next = std::move(next)](JobExchange& job, base::Result<std::string> body) mutable {
        RunStep(job, [&](JobExchange& flushing) { next(flushing, std::move(body)); });
      });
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
  exchange->RunJob([self = shared_from_this()](JobExchange& job) {
    RunStep(job, [&](JobExchange& flushing) { self->Run(flushing); });
  });
}

}  // namespace service
