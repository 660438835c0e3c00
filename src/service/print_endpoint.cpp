#include "service/print_endpoint.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "service/document_request.hpp"
#include "service/print_replies.hpp"
#include "service/print_request.hpp"

namespace service {
namespace {

// A job that fails in a way no step expects (out of memory, say) is answered as
// a failed job, never as the empty success of an unanswered exchange.
template <typename Step>
void Guarded(JobExchange& job, Step&& step) {
  try {
    step();
  } catch (const std::exception& error) {
    WritePrintError(job.response(), 500, "print job failed");
    job.Send();
    base::Logf("print job failed: {}", error.what());
  }
}

// Each print job runs on the server's job pool: first up to the printer
// decision, then, once the body has come, the rest. Every failing step answers
// first and logs after, then ends the job.
class PrintEndpoint : public JobHandler {
 public:
  explicit PrintEndpoint(DocumentRoute route) : route_(std::move(route)) {}

 protected:
  void Run(JobExchange& job) const override {
    Guarded(job, [&] { Start(job); });
  }

 private:
  DocumentRequest Steps(JobExchange& job) const { return DocumentRequest(job, "print", route_); }

  void Start(JobExchange& job) const {
    DocumentRequest request = Steps(job);
    if (!request.Admit()) return;
    std::optional<printer::PrinterConfig> config = request.LoadConfig();
    if (!config) return;
    if (config->printer_name.empty()) {
      OfferPrinters(job);
      return;
    }
    job.ReadBodyThen(DocumentRequest::kBodyLimit,
                     [self = shared_from_this(), config = std::move(*config)](
                         JobExchange& job, base::Result<std::string> body) {
                       const auto& endpoint = static_cast<const PrintEndpoint&>(*self);
                       Guarded(job, [&] { endpoint.WithBody(job, body, config); });
                     });
  }

  void WithBody(JobExchange& job, const base::Result<std::string>& body,
                const printer::PrinterConfig& config) const {
    DocumentRequest request = Steps(job);
    std::optional<PrintJobRequest> print = request.DecodeJob(body, config);
    if (!print) return;
    std::optional<std::string> pdf = request.Render(*print, config);
    if (!pdf) return;

    if (config.printer_name == "as_pdf") {
      SaveAsPdf(job, *pdf);
    } else {
      Print(job, *pdf, config);
    }
  }

  void OfferPrinters(JobExchange& exchange) const {
    base::Result<std::vector<std::string>> printers = route_.services.list_printers();
    if (!printers.ok()) {
      Fail(exchange, 500, "failed to list printers");
      base::Logf("failed to list printers: {}", printers.error().message());
      return;
    }
    base::Logf("no printer configured, returning available printers: {}", printers.value().size());
    NoPrinterSetupResponse offer;
    offer.printers = std::move(printers).value();
    WriteJson(exchange.response(), 400, Encode(offer));
    exchange.Send();
  }

  void SaveAsPdf(JobExchange& exchange, const std::string& pdf) const {
    base::Log("as_pdf mode: saving PDF to disk");
    base::Result<std::string> path = route_.services.save_pdf(pdf);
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
    exchange.Send();
  }

  void Print(JobExchange& exchange, const std::string& pdf,
             const printer::PrinterConfig& config) const {
    base::Logf("sending PDF to printer: {}", base::CutForLog(config.printer_name));
    route_.services.notify_printing(config.printer_name);
    if (base::Error error = route_.services.print_pdf(pdf, config)) {
      Fail(exchange, 500, "print job failed");
      base::Logf("print job failed: {}", error.message());
      return;
    }
    base::Log("print job completed successfully");
    PrintJobResponse printed;
    printed.status = "printed";
    WriteJson(exchange.response(), 200, Encode(printed));
    exchange.Send();
  }

  static void Fail(JobExchange& exchange, int status, const std::string& message) {
    WritePrintError(exchange.response(), status, message);
    exchange.Send();
  }

  const DocumentRoute route_;
};

}  // namespace

std::shared_ptr<Handler> NewPrintHandler(std::string config_path,
                                         std::shared_ptr<const AllowedOrigins> origins,
                                         PrintServices services) {
  return std::make_shared<PrintEndpoint>(
      DocumentRoute{std::move(config_path), std::move(origins), std::move(services)});
}

}  // namespace service
