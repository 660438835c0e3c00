#include "service/print_endpoint.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "service/document_request.hpp"
#include "service/job_runner.hpp"
#include "service/print_replies.hpp"
#include "service/print_request.hpp"

namespace service {
namespace {

class PrintEndpoint : public Handler, public std::enable_shared_from_this<PrintEndpoint> {
 public:
  PrintEndpoint(std::string config_path, std::shared_ptr<const AllowedOrigins> origins,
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
  // A job that fails in a way no step expects (out of memory, say) is answered as
  // a failed job, never as the empty success of an unanswered exchange.
  void HandleGuarded(Exchange& exchange) const {
    try {
      Handle(exchange);
    } catch (const std::exception& error) {
      Fail(exchange, 500, "print job failed");
      base::Logf("print job failed: {}", error.what());
    }
  }

  // Every failing step answers first and logs after, then ends the job.
  void Handle(Exchange& exchange) const {
    DocumentRequest request(exchange, "print", config_path_, *origins_, services_);
    if (!request.Admit()) return;
    std::optional<printer::PrinterConfig> config = request.LoadConfig();
    if (!config) return;
    if (config->printer_name.empty()) {
      OfferPrinters(exchange);
      return;
    }
    std::optional<PrintJobRequest> job = request.ReadJob(*config);
    if (!job) return;
    std::optional<std::string> pdf = request.Render(*job, *config);
    if (!pdf) return;

    if (config->printer_name == "as_pdf") {
      SaveAsPdf(exchange, *pdf);
    } else {
      Print(exchange, *pdf, *config);
    }
  }

  void OfferPrinters(Exchange& exchange) const {
    base::Result<std::vector<std::string>> printers = services_.list_printers();
    if (!printers.ok()) {
      Fail(exchange, 500, "failed to list printers");
      base::Logf("failed to list printers: {}", printers.error().message());
      return;
    }
    base::Logf("no printer configured, returning available printers: {}", printers.value().size());
    NoPrinterSetupResponse offer;
    offer.printers = std::move(printers).value();
    WriteJson(exchange.response(), 400, Encode(offer));
  }

  void SaveAsPdf(Exchange& exchange, const std::string& pdf) const {
    base::Log("as_pdf mode: saving PDF to disk");
    base::Result<std::string> path = services_.save_pdf(pdf);
    if (!path.ok()) {
      Fail(exchange, 500, "failed to save pdf");
      base::Logf("failed to save pdf: {}", path.error().message());
      return;
    }
    base::Logf("saved PDF to: {}", path.value());
    PrintJobResponse saved;
    saved.status = "saved";
    saved.path = path.value();
    WriteJson(exchange.response(), 200, Encode(saved));
  }

  void Print(Exchange& exchange, const std::string& pdf,
             const printer::PrinterConfig& config) const {
    base::Logf("sending PDF to printer: {}", base::CutForLog(config.printer_name));
    services_.notify_printing(config.printer_name);
    if (base::Error error = services_.print_pdf(pdf, config)) {
      Fail(exchange, 500, "print job failed");
      base::Logf("print job failed: {}", error.message());
      return;
    }
    base::Log("print job completed successfully");
    PrintJobResponse printed;
    printed.status = "printed";
    WriteJson(exchange.response(), 200, Encode(printed));
  }

  static void Fail(Exchange& exchange, int status, const std::string& message) {
    WritePrintError(exchange.response(), status, message);
    exchange.Send();
  }

  const std::string config_path_;
  const std::shared_ptr<const AllowedOrigins> origins_;
  const PrintServices services_;
};

}  // namespace

std::shared_ptr<Handler> NewPrintHandler(std::string config_path,
                                         std::shared_ptr<const AllowedOrigins> origins,
                                         PrintServices services) {
  return std::make_shared<PrintEndpoint>(std::move(config_path), std::move(origins),
                                         std::move(services));
}

}  // namespace service
