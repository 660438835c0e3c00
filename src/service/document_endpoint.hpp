#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "printer/config.hpp"
#include "service/document_request.hpp"
#include "service/handler.hpp"
#include "service/print_request.hpp"

namespace service {

// The flow /print and /preview share, as a job on the server's job pool: admit
// the request, load the configuration, then, once the body has come, decode the
// job and hand it to Deliver. A step that throws is answered 500 with the
// route's failure message ("print job failed", "preview failed") and logged as
// "MESSAGE: WHAT".
class DocumentEndpoint : public JobHandler {
 public:
  // `kind` names the requests in their log lines ("print", "preview").
  DocumentEndpoint(std::string_view kind, std::string_view failure, DocumentRoute route);

 protected:
  void Run(JobExchange& job) const final;
  void Failed(JobExchange& job, std::string_view what) const final;
  // 503 with Retry-After and the JSON error "too many jobs waiting".
  void Refused(JobExchange& job) const final;

  // Runs before the body is read: false after answering the request itself.
  virtual bool GoesOn(JobExchange& job, const printer::PrinterConfig& config) const;
  // Runs once the body has come, before it is decoded: calls `go_on` with the
  // exchange the rest of the job answers through, or answers the request
  // itself. As given, calls `go_on(job)`.
  virtual void WithBodyRead(JobExchange& job, const base::Result<std::string>& body,
                            const std::function<void(JobExchange&)>& go_on) const;
  // Renders the decoded job and answers it.
  virtual void Deliver(JobExchange& job, DocumentRequest& request, const PrintJobRequest& decoded,
                       const printer::PrinterConfig& config) const = 0;

  DocumentRequest Steps(JobExchange& job) const { return DocumentRequest(job, kind_, route_); }
  const DocumentRoute& route() const { return route_; }

 private:
  void WithBody(JobExchange& job, const base::Result<std::string>& body,
                const printer::PrinterConfig& config) const;

  const std::string_view kind_;
  const std::string_view failure_;
  const DocumentRoute route_;
};

}  // namespace service
