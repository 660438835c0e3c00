#include "service/preview_endpoint.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "base/log.hpp"
#include "fake_exchange.hpp"
#include "fake_print_services.hpp"
#include "service/print_endpoint.hpp"
#include "service/print_request.hpp"

namespace service {
namespace {

using ::testing::ElementsAre;
using testing::FakeExchange;
using testing::Fakes;
using testing::kConfigPath;
using testing::Logged;

const char kJob[] = R"({"template":"calibrate","data":{"n":1}})";

std::shared_ptr<const AllowedOrigins> Origins(const std::string& cors) {
  return std::make_shared<const AllowedOrigins>(CorsOriginList(cors));
}

// Serves one request and waits for its answer and for `last_line` in the log.
Response Serve(const std::shared_ptr<Handler>& handler, std::shared_ptr<FakeExchange> exchange,
               const base::ScopedLogCapture& log, const std::string& last_line) {
  handler->Serve(exchange);
  EXPECT_TRUE(exchange->WaitAnswered());
  EXPECT_TRUE(Logged(log, last_line)) << ::testing::PrintToString(log.messages());
  return exchange->sent();
}

class PreviewWhateverThePrinter : public ::testing::TestWithParam<const char*> {};

TEST_P(PreviewWhateverThePrinter, AnswersThePdfAndNeitherSavesNorPrints) {
  const std::string printer = GetParam();
  Fakes fakes;
  fakes.printer_name = printer;
  base::ScopedLogCapture log;

  Response sent =
      Serve(NewPreviewHandler(kConfigPath, Origins("*"), fakes.Services()),
            FakeExchange::Make("POST", "/preview", {}, kJob), log, "sending PDF preview: 18 bytes");

  EXPECT_EQ(sent.status, 200);
  EXPECT_EQ(sent.Header("Content-Type"), "application/pdf");
  EXPECT_EQ(sent.body, "%PDF-1.4 calibrate");
  EXPECT_THAT(fakes.calls, ElementsAre("ensure /cfg/printer_config.json",
                                       "load /cfg/printer_config.json", "render " + printer));
  EXPECT_THAT(log.messages(),
              ElementsAre("received preview request from 127.0.0.1:40000",
                          "loaded printer config: printer_name=\"" + printer + "\"",
                          "read request body: 39 bytes",
                          "preview job: template=\"calibrate\", printer=\"" + printer + "\"",
                          "rendered PDF: 18 bytes", "sending PDF preview: 18 bytes"));
  EXPECT_EQ(fakes.rendered_data, R"({"n":1.0})");
}

INSTANTIATE_TEST_SUITE_P(Printers, PreviewWhateverThePrinter,
                         ::testing::Values("", "as_pdf", "HP LaserJet"));

struct FailureCase {
  const char* name;
  std::function<void(Fakes&)> arrange;
  std::shared_ptr<FakeExchange> (*request)(const char* path);
  std::string reply;     // what both endpoints answer, with its line feed
  std::string log_line;  // the last line the preview logs
};

std::shared_ptr<FakeExchange> Job(const char* path) {
  return FakeExchange::Make("POST", path, {{"Origin", "http://a.test"}}, kJob);
}

std::string Error(const std::string& message) {
  return "{\"statuscode\":1,\"message\":\"" + message + "\"}\n";
}

class PreviewFailures : public ::testing::TestWithParam<FailureCase> {};

// A preview fails at the steps a print job takes, with the same reply.
TEST_P(PreviewFailures, AnswerAsPrintDoes) {
  const FailureCase& c = GetParam();
  Fakes previewing, printing;
  c.arrange(previewing);
  c.arrange(printing);
  base::ScopedLogCapture log;

  Response preview =
      Serve(NewPreviewHandler(kConfigPath, Origins("http://a.test"), previewing.Services()),
            c.request("/preview"), log, c.log_line);
  auto print_exchange = c.request("/print");
  NewPrintHandler(kConfigPath, Origins("http://a.test"), printing.Services())
      ->Serve(print_exchange);
  ASSERT_TRUE(print_exchange->WaitAnswered());
  Response print = print_exchange->sent();

  EXPECT_EQ(preview.body, c.reply);
  EXPECT_EQ(preview.status, print.status);
  EXPECT_EQ(preview.body, print.body);
  EXPECT_EQ(preview.Header("Content-Type"), print.Header("Content-Type"));
  EXPECT_THAT(previewing.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("save"))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewFailures,
    ::testing::Values(
        FailureCase{"MethodNotAllowed", [](Fakes&) {},
                    [](const char* path) { return FakeExchange::Make("GET", path); }, "",
                    "method not allowed: GET"},
        FailureCase{"OriginNotAllowed", [](Fakes&) {},
                    [](const char* path) {
                      return FakeExchange::Make("POST", path, {{"Origin", "http://b.test"}}, kJob);
                    },
                    Error("origin not allowed"),
                    "preview request refused: origin not allowed: \"http://b.test\""},
        FailureCase{"ConfigCannotBePrepared",
                    [](Fakes& f) { f.ensure_error = base::Error::Make("read-only disk"); }, Job,
                    Error("failed to prepare printer config"),
                    "failed to ensure printer config file: read-only disk"},
        FailureCase{
            "ConfigMissing",
            [](Fakes& f) { f.load_error = base::Error::Make("gone", base::ErrorKind::kNotFound); },
            Job, Error("no printer config file found"),
            "printer config file not found: /cfg/printer_config.json"},
        FailureCase{"ConfigUnreadable",
                    [](Fakes& f) { f.load_error = base::Error::Make("unexpected end of JSON"); },
                    Job, Error("failed to load printer config"),
                    "failed to load printer config: unexpected end of JSON"},
        FailureCase{"InvalidJson", [](Fakes&) {},
                    [](const char* path) {
                      return FakeExchange::Make("POST", path, {}, R"({"template":)");
                    },
                    Error("invalid json"),
                    "failed to unmarshal request: " +
                        DecodePrintJobRequest(R"({"template":)").error().message()},
        FailureCase{"TemplateMissing", [](Fakes&) {},
                    [](const char* path) { return FakeExchange::Make("POST", path, {}, "{}"); },
                    Error("template is required"), "template is required"},
        FailureCase{"RenderingFails",
                    [](Fakes& f) { f.render_error = base::Error::Make("no template \"x\""); }, Job,
                    Error("unknown template"),
                    "failed to render PDF template=\"calibrate\": no template \"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewEndpoint, AnUnexpectedFailureIsAnsweredAsAFailedPreview) {
  Fakes fakes;
  PrintServices services = fakes.Services();
  services.render_pdf = [](const std::string&, const json::Value&,
                           const printer::PrinterConfig&) -> base::Result<std::string> {
    throw std::bad_alloc();
  };
  base::ScopedLogCapture log;

  Response sent = Serve(NewPreviewHandler(kConfigPath, Origins("*"), services),
                        FakeExchange::Make("POST", "/preview", {}, kJob), log,
                        "preview failed: std::bad_alloc");

  EXPECT_EQ(sent.status, 500);
  EXPECT_EQ(sent.body, Error("preview failed"));
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
}

}  // namespace
}  // namespace service
