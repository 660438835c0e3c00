#include "service/preview_endpoint.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/log.hpp"
#include "service/document_request.hpp"

namespace service {
namespace {

// A preview runs on the server's job pool like a print job: up to the loaded
// configuration, then, once the body has come, the rest.
class PreviewEndpoint : public JobHandler {
 public:
  explicit PreviewEndpoint(DocumentRoute route) : route_(std::move(route)) {}

 protected:
  void Run(JobExchange& job) const override {
    Guarded(job, [&](DocumentRequest& request) { Start(job, request); });
  }

 private:
  // A preview that fails in a way no step expects is answered as a rendering
  // failure, never as the empty success of an unanswered exchange.
  template <typename Step>
  void Guarded(JobExchange& job, Step&& step) const {
    DocumentRequest request(job, "preview", route_);
    try {
      step(request);
    } catch (const std::exception& error) {
      request.Fail(500, "preview failed");
      base::Logf("preview failed: {}", error.what());
    }
  }

  void Start(JobExchange& job, DocumentRequest& request) const {
    if (!request.Admit()) return;
    std::optional<printer::PrinterConfig> config = request.LoadConfig();
    if (!config) return;
    job.ReadBodyThen(DocumentRequest::kBodyLimit,
                     [self = shared_from_this(), config = std::move(*config)](
                         JobExchange& job, base::Result<std::string> body) {
                       const auto& endpoint = static_cast<const PreviewEndpoint&>(*self);
                       endpoint.Guarded(job, [&](DocumentRequest& request) {
                         endpoint.WithBody(job, request, body, config);
                       });
                     });
  }

  void WithBody(JobExchange& job, DocumentRequest& request, const base::Result<std::string>& body,
                const printer::PrinterConfig& config) const {
    std::optional<PrintJobRequest> print = request.DecodeJob(body, config);
    if (!print) return;
    std::optional<std::string> pdf = request.Render(*print, config);
    if (!pdf) return;

    base::Logf("sending PDF preview: {} bytes", pdf->size());
    Response& response = job.response();
    response.status = 200;
    response.SetHeader("Content-Type", "application/pdf");
    response.body = std::move(*pdf);
    job.Send();
  }

  const DocumentRoute route_;
};

}  // namespace

std::shared_ptr<Handler> NewPreviewHandler(std::string config_path,
                                           std::shared_ptr<const AllowedOrigins> origins,
                                           PrintServices services) {
  return std::make_shared<PreviewEndpoint>(
      DocumentRoute{std::move(config_path), std::move(origins), std::move(services)});
}

}  // namespace service
