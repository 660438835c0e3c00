// Feeds arbitrary bytes to the decoding of a /print request body, and the
// decoded template name through the reply that carries a path back. A body is a
// request exactly when it is one JSON value that is null or an object whose
// "template" is a text or null and whose "data" is an object or null.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "fuzz_check.hpp"
#include "json/parse.hpp"
#include "service/print_replies.hpp"
#include "service/print_request.hpp"

namespace {

using fuzzing::Require;

bool TextOrNull(const json::Value* member) {
  return member == nullptr || member->is_null() || member->is_string();
}

bool ObjectOrNull(const json::Value* member) {
  return member == nullptr || member->is_null() || member->is_object();
}

// The reply of a saved job carries the path, which may hold any text.
void CheckSavedReply(const std::string& path) {
  service::PrintJobResponse saved;
  saved.status = "saved";
  saved.path = path;
  std::string reply = service::Encode(saved);
  Require(!reply.empty() && reply.back() == '\n', "a reply ends in a line feed");
  Require(reply.find_first_of("<>&") == std::string::npos, "< > & are escaped");
  base::Result<json::Document> back = json::Parse(reply);
  Require(back.ok() && back.value().value.is_object(), "a reply is a JSON object");
  const json::Value& value = back.value().value;
  Require(value.contains("statuscode") && value.at("statuscode") == 0, "statuscode 0");
  Require(value.contains("status") && value.at("status") == "saved", "status saved");
  Require(value.contains("path") != path.empty(), "an empty path is left out");
  if (!path.empty() && base::IsValidUtf8(path)) {
    Require(value.at("path") == path, "the path reads back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(bytes), size);
  base::Result<service::PrintJobRequest> request = service::DecodePrintJobRequest(body);
  base::Result<json::Document> parsed = json::Parse(body);
  if (!parsed.ok()) {
    Require(!request.ok(), "a body that is not one JSON value is refused");
    return 0;
  }
  const json::Document& doc = parsed.value();
  const json::Value* name = doc.value.is_object() ? json::FindMember(doc, "template") : nullptr;
  const json::Value* data = doc.value.is_object() ? json::FindMember(doc, "data") : nullptr;
  bool acceptable =
      doc.value.is_null() || (doc.value.is_object() && TextOrNull(name) && ObjectOrNull(data));
  Require(request.ok() == acceptable, "accepted exactly when the members have their types");
  if (!request.ok()) {
    Require(!request.error().message().empty(), "a refusal says why");
    return 0;
  }
  const service::PrintJobRequest& job = request.value();
  Require(job.data.is_object(), "data is always an object");
  if (name != nullptr && name->is_string()) {
    Require(job.template_name == name->get<std::string>(), "the template is taken as sent");
  } else {
    Require(job.template_name.empty(), "a missing template is empty");
  }
  if (data == nullptr || data->is_null()) Require(job.data.empty(), "missing data is empty");
  CheckSavedReply(job.template_name);
  return 0;
}
