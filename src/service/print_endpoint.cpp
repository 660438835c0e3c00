#include "service/print_endpoint.hpp"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "service/print_replies.hpp"
#include "service/print_request.hpp"

namespace service {
namespace {

constexpr std::size_t kBodyLimit = 1 << 20;

// Runs `job` on a thread of its own, so that a slow job holds up nobody else; on
// a system out of threads it runs on the calling one.
void RunDetached(std::function<void()> job) {
  try {
    std::thread(job).detach();
  } catch (const std::system_error&) {
    job();
  }
}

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
    const Request& request = exchange.request();
    Response& response = exchange.response();
    base::Logf("received print request from {}", request.remote_address);

    if (request.method != "POST") {
      response.status = 405;
      exchange.Send();
      base::Logf("method not allowed: {}", request.method);
      return;
    }
    if (std::string origin = request.Header("Origin");
        origins_->Decide(origin) == OriginDecision::kRefused) {
      Fail(exchange, 403, "origin not allowed");
      base::Logf("print request refused: origin not allowed: {}", base::Quote(origin));
      return;
    }

    if (base::Error error = services_.ensure_config_file(config_path_)) {
      Fail(exchange, 500, "failed to prepare printer config");
      base::Logf("failed to ensure printer config file: {}", error.message());
      return;
    }
    base::Result<printer::PrinterConfig> loaded = services_.load_config(config_path_);
    if (!loaded.ok()) {
      if (loaded.error().IsNotFound()) {
        Fail(exchange, 500, "no printer config file found");
        base::Logf("printer config file not found: {}", config_path_);
      } else {
        Fail(exchange, 500, "failed to load printer config");
        base::Logf("failed to load printer config: {}", loaded.error().message());
      }
      return;
    }
    printer::PrinterConfig config = std::move(loaded).value();
    // The trimmed view must not outlive the text it looks into.
    const std::string override_name = services_.printer_override();
    if (std::string_view name = base::TrimSpace(override_name); !name.empty()) {
      config.printer_name = name;
    }
    base::Logf("loaded printer config: printer_name={}", base::Quote(config.printer_name));

    if (config.printer_name.empty()) {
      OfferPrinters(exchange);
      return;
    }

    base::Result<std::string> body = exchange.ReadBody(kBodyLimit);
    if (!body.ok()) {
      Fail(exchange, 400, "failed to read request body");
      base::Logf("failed to read request body: {}", body.error().message());
      return;
    }
    base::Logf("read request body: {} bytes", body.value().size());

    base::Result<PrintJobRequest> job = DecodePrintJobRequest(body.value());
    if (!job.ok()) {
      Fail(exchange, 400, "invalid json");
      base::Logf("failed to unmarshal request: {}", job.error().message());
      return;
    }
    const PrintJobRequest& print = job.value();
    if (print.template_name.empty()) {
      Fail(exchange, 400, "template is required");
      base::Log("template is required");
      return;
    }
    base::Logf("print job: template={}, printer={}", base::Quote(print.template_name),
               base::Quote(config.printer_name));

    base::Result<std::string> pdf = services_.render_pdf(print.template_name, print.data, config);
    if (!pdf.ok()) {
      Fail(exchange, 400, "unknown template");
      base::Logf("failed to render PDF template={}: {}", base::Quote(print.template_name),
                 pdf.error().message());
      return;
    }
    base::Logf("rendered PDF: {} bytes", pdf.value().size());

    if (config.printer_name == "as_pdf") {
      SaveAsPdf(exchange, pdf.value());
    } else {
      Print(exchange, pdf.value(), config);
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
    base::Logf("sending PDF to printer: {}", config.printer_name);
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
