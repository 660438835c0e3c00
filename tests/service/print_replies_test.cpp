#include "service/print_replies.hpp"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(PrintReplies, EncodeAsCompactJsonWithALineFeed) {
  PrintJobResponse saved;
  saved.status = "saved";
  saved.path = R"(C:\Users\caja & <1>\zefran-123.pdf)";
  EXPECT_EQ(
      Encode(saved),
      R"({"statuscode":0,"status":"saved","path":"C:\\Users\\caja \u0026 \u003c1\u003e\\zefran-123.pdf"})"
      "\n");

  PrintJobResponse printed;
  printed.status = "printed";
  EXPECT_EQ(Encode(printed), "{\"statuscode\":0,\"status\":\"printed\"}\n");

  PrintErrorResponse error;
  error.message = "invalid json";
  EXPECT_EQ(Encode(error), "{\"statuscode\":1,\"message\":\"invalid json\"}\n");

  NoPrinterSetupResponse offer;
  offer.printers = {"as_pdf", "HP \"Caja\" & Co"};
  EXPECT_EQ(Encode(offer), R"({"statuscode":1,"message":"no printer setup choose one of this",)"
                           R"("printers":["as_pdf","HP \"Caja\" \u0026 Co"]})"
                           "\n");
}

TEST(PrintReplies, WritePrintErrorSetsStatusTypeAndRecord) {
  Response response;
  response.SetHeader("Content-Type", "text/plain");
  WritePrintError(response, 500, "print job failed");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.headers, (HeaderList{{"Content-Type", "application/json"}}));
  EXPECT_EQ(response.body, "{\"statuscode\":1,\"message\":\"print job failed\"}\n");
}

}  // namespace
}  // namespace service
