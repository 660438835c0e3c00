#include "service/print_replies.hpp"

#include <fmt/format.h>

#include <utility>

#include "json/encode.hpp"

namespace service {

std::string Encode(const printJobResponse& reply) {
  std::string path;
  if (!reply.Path.empty()) path = ",\"path\":" + json::EncodeString(reply.Path);
  return fmt::format("{{\"statuscode\":{},\"status\":{}{}}}\n", reply.StatusCode,
                     json::EncodeString(reply.Status), path);
}

std::string Encode(const printErrorResponse& reply) {
  return fmt::format("{{\"statuscode\":{},\"message\":{}}}\n", reply.StatusCode,
                     json::EncodeString(reply.Message));
}

std::string Encode(const noPrinterSetupResponse& reply) {
  return fmt::format("{{\"statuscode\":{},\"message\":{},\"printers\":{}}}\n", reply.StatusCode,
                     json::EncodeString(reply.Message), json::EncodeStringList(reply.Printers));
}

void writeJson(Response& response, int status, std::string body) {
  response.status = status;
  response.SetHeader("Content-Type", "application/json");
  response.body = std::move(body);
}

void writePrintError(Response& response, int status, const std::string& message) {
  printErrorResponse error;
  error.Message = message;
  writeJson(response, status, Encode(error));
}

}  // namespace service
