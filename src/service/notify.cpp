#include "service/notify.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "service/desktop_instance.hpp"

namespace service {

void notifyPrinting(const std::string& printer_name) { notifyPrinting(Desktop(), printer_name); }

void notifyPrinting(desktop::Desktop& desktop, const std::string& printer_name) {
  std::string_view name = base::TrimSpace(printer_name);
  std::string message = "Imprimiendo en ";
  message += name.empty() ? std::string_view("(sin impresora)") : name;
  base::Error error = desktop.Notify("Quorvel", "Imprimiendo", message);
  if (error) base::Logf("failed to show toast notification: {}", error.message());
}

}  // namespace service
