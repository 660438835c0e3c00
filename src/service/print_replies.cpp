#include "service/print_replies.hpp"

#include <fmt/format.h>

#include <utility>

#include "json/encode.hpp"

namespace service {

std::string Encode(const PrintJobResponse& reply) {
  std::string path;
  if (!reply.path.empty()) path = ",\"path\":" + json::EncodeString(reply.path);
  return fmt::format("{{\"statuscode\":{},\"status\":{}{}}}\n", reply.status_code,
                     json::EncodeString(reply.status), path);
}

std::string Encode(const PrintErrorResponse& reply) {
  return fmt::format("{{\"statuscode\":{},\"message\":{}}}\n", reply.status_code,
                     json::EncodeString(reply.message));
}

std::string Encode(const NoPrinterSetupResponse& reply) {
  return fmt::format("{{\"statuscode\":{},\"message\":{},\"printers\":{}}}\n", reply.status_code,
                     json::EncodeString(reply.message), json::EncodeStringList(reply.printers));
}

void WriteJson(Response& response, int status, std::string body) {
  response.status = status;
  response.SetHeader("Content-Type", "application/json");
  response.body = std::move(body);
}

void WritePrintError(Response& response, int status, const std::string& message) {
  PrintErrorResponse error;
  error.message = message;
  WriteJson(response, status, Encode(error));
}

}  // namespace service
