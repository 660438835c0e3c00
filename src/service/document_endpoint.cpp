#include "service/document_endpoint.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "service/print_replies.hpp"

namespace service {

DocumentEndpoint::DocumentEndpoint(std::string_view kind, std::string_view failure,
                                   DocumentRoute route)
    : kind_(kind), failure_(failure), route_(std::move(route)) {}

void DocumentEndpoint::Run(JobExchange& job) const {
  DocumentRequest request = Steps(job);
  if (!request.Admit()) return;
  std::optional<printer::PrinterConfig> config = request.LoadConfig();
  if (!config || !GoesOn(job, *config)) return;
  // The endpoint outlives the job through `self`; `this` saves a downcast.
  job.ReadBodyThen(
      DocumentRequest::kBodyLimit,
      [self = shared_from_this(), this, config = std::move(*config)](
          JobExchange& job, base::Result<std::string> body) { WithBody(job, body, config); });
}

void DocumentEndpoint::WithBody(JobExchange& job, const base::Result<std::string>& body,
                                const printer::PrinterConfig& config) const {
  WithBodyRead(job, body, [&](JobExchange& job) {
    DocumentRequest request = Steps(job);
    std::optional<PrintJobRequest> decoded = request.DecodeJob(body, config);
    if (!decoded) return;
    Deliver(job, request, *decoded, config);
  });
}

bool DocumentEndpoint::GoesOn(JobExchange&, const printer::PrinterConfig&) const { return true; }

void DocumentEndpoint::WithBodyRead(JobExchange& job, const base::Result<std::string>&,
                                    const std::function<void(JobExchange&)>& go_on) const {
  go_on(job);
}

void DocumentEndpoint::Refused(JobExchange& job) const {
  WritePrintError(job.response(), 503, "too many jobs waiting");
  WriteBusy(job.response());
  job.Send();
}

void DocumentEndpoint::Failed(JobExchange& job, std::string_view what) const {
  WritePrintError(job.response(), 500, std::string(failure_));
  job.Send();
  base::Logf("{}: {}", failure_, what);
}

}  // namespace service
