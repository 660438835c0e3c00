#include "service/http/reply_bytes.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <boost/beast/http/status.hpp>

#include <ctime>

#include "base/ascii.hpp"

namespace service {
namespace {

bool IsBodilessStatus(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

std::string HttpDate() {
  // A reply a second formats the date once: the text is kept per thread.
  thread_local std::time_t shown_second = -1;
  thread_local std::string shown;
  std::time_t now = std::time(nullptr);
  if (now != shown_second) {
    shown = fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(now));
    shown_second = now;
  }
  return shown;
}

std::string ReplyBytes(Response response, const ReplyFraming& framing) {
  const bool has_body = !IsBodilessStatus(response.status);
  std::string out;
  out.reserve(128 + response.headers.size() * 48 + (has_body ? response.body.size() : 0));
  auto reason =
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
  out.append("HTTP/1.1 ").append(std::to_string(response.status)).append(" ");
  out.append(reason.data(), reason.size()).append("\r\n");

  // Headers the server writes itself replace any the handler set.
  auto set_by_server = [&](std::string_view name) {
    if (base::EqualAsciiFold(name, "Content-Length")) return has_body;
    if (base::EqualAsciiFold(name, "Connection"))
      return !framing.keep_alive || framing.version < 11;
    return false;
  };
  bool has_date = false;
  for (const auto& [name, value] : response.headers) {
    if (set_by_server(name)) continue;
    has_date = has_date || base::EqualAsciiFold(name, "Date");
    AppendHeader(out, name, value);
  }
  if (!has_date) AppendHeader(out, "Date", HttpDate());
  if (has_body) AppendHeader(out, "Content-Length", std::to_string(response.body.size()));
  if (!framing.keep_alive) {
    AppendHeader(out, "Connection", "close");
  } else if (framing.version < 11) {
    AppendHeader(out, "Connection", "keep-alive");
  }
  out.append("\r\n");
  if (has_body && !framing.head_request) out.append(response.body);
  return out;
}

}  // namespace service
