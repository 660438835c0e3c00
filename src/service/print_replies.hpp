#pragma once

#include <string>
#include <vector>

#include "service/handler.hpp"

namespace service {

// The JSON records the print endpoint answers with. Each encodes as compact JSON
// followed by a line feed, members in the order declared here.
struct PrintJobResponse {
  int status_code = 0;
  std::string status;  // "saved" or "printed"
  std::string path;    // left out when empty
};

struct PrintErrorResponse {
  int status_code = 1;
  std::string message;
};

struct NoPrinterSetupResponse {
  int status_code = 1;
  std::string message = "no printer setup choose one of this";
  std::vector<std::string> printers;
};

std::string Encode(const PrintJobResponse& reply);
std::string Encode(const PrintErrorResponse& reply);
std::string Encode(const NoPrinterSetupResponse& reply);

// Sets `status`, Content-Type "application/json" and `body`.
void WriteJson(Response& response, int status, std::string body);

// Sets `status` and a PrintErrorResponse carrying `message`.
void WritePrintError(Response& response, int status, const std::string& message);

}  // namespace service
