#pragma once

#include <string>
#include <vector>

#include "service/handler.hpp"

namespace service {

// The JSON records the print endpoint answers with. Each encodes as compact JSON
// followed by a line feed, members in the order declared here.
struct printJobResponse {
  int StatusCode = 0;
  std::string Status;  // "saved" or "printed"
  std::string Path;    // left out when empty
};

struct printErrorResponse {
  int StatusCode = 1;
  std::string Message;
};

struct noPrinterSetupResponse {
  int StatusCode = 1;
  std::string Message = "no printer setup choose one of this";
  std::vector<std::string> Printers;
};

std::string Encode(const printJobResponse& reply);
std::string Encode(const printErrorResponse& reply);
std::string Encode(const noPrinterSetupResponse& reply);

// Sets `status`, Content-Type "application/json" and `body`.
void writeJson(Response& response, int status, std::string body);

// Sets `status` and a printErrorResponse carrying `message`.
void writePrintError(Response& response, int status, const std::string& message);

}  // namespace service
