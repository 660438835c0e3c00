#include "service/preview_endpoint.hpp"

#include <exception>
#include <utility>

#include "base/log.hpp"
#include "service/document_request.hpp"
#include "service/job_runner.hpp"

namespace service {
namespace {

class PreviewEndpoint : public Handler, public std::enable_shared_from_this<PreviewEndpoint> {
 public:
  PreviewEndpoint(std::string config_path, std::shared_ptr<const AllowedOrigins> origins,
                  PrintServices services)
      : config_path_(std::move(config_path)),
        origins_(std::move(origins)),
        services_(std::move(services)) {}

  void Serve(std::shared_ptr<Exchange> exchange) override {
    RunDetached([self = shared_from_this(), exchange] {
      self->HandleGuarded(*exchange);
      exchange->Send();
    });
  }

 private:
  // A preview that fails in a way no step expects is answered as a rendering
  // failure, never as the empty success of an unanswered exchange.
  void HandleGuarded(Exchange& exchange) const {
    DocumentRequest request(exchange, "preview", config_path_, *origins_, services_);
    try {
      Handle(request, exchange);
    } catch (const std::exception& error) {
      request.Fail(500, "preview failed");
      base::Logf("preview failed: {}", error.what());
    }
  }

  void Handle(DocumentRequest& request, Exchange& exchange) const {
    if (!request.Admit()) return;
    std::optional<printer::PrinterConfig> config = request.LoadConfig();
    if (!config) return;
    std::optional<PrintJobRequest> job = request.ReadJob(*config);
    if (!job) return;
    std::optional<std::string> pdf = request.Render(*job, *config);
    if (!pdf) return;

    base::Logf("sending PDF preview: {} bytes", pdf->size());
    Response& response = exchange.response();
    response.status = 200;
    response.SetHeader("Content-Type", "application/pdf");
    response.body = std::move(*pdf);
    exchange.Send();
  }

  const std::string config_path_;
  const std::shared_ptr<const AllowedOrigins> origins_;
  const PrintServices services_;
};

}  // namespace

std::shared_ptr<Handler> NewPreviewHandler(std::string config_path,
                                           std::shared_ptr<const AllowedOrigins> origins,
                                           PrintServices services) {
  return std::make_shared<PreviewEndpoint>(std::move(config_path), std::move(origins),
                                           std::move(services));
}

}  // namespace service
