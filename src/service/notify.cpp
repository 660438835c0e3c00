#include "service/notify.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "service/desktop_instance.hpp"

namespace service {

void NotifyPrinting(const std::string& printer_name) { NotifyPrinting(Desktop(), printer_name); }

void NotifyPrinting(desktop::Desktop& desktop, const std::string& printer_name) {
  std::string_view name = base::TrimSpace(printer_name);
  std::string message = "Imprimiendo en ";
  message += name.empty() ? std::string_view("(sin impresora)") : name;
  base::Error error = desktop.Notify("Quorvel", "Imprimiendo", message);
  if (error) base::Logf("failed to show toast notification: {}", error.message());
}

}  // namespace service
