#include "desktop/gtk_notify.hpp"

#include <libnotify/notify.h>

namespace desktop {
namespace {

base::Error TakeError(GError* error) {
  std::string message = error != nullptr ? error->message : "no reason given";
  if (error != nullptr) g_error_free(error);
  return base::Error::Make(message);
}

// Servers that read markup in the body would take "<" or "&" in a printer name
// as the start of a tag.
bool ServerReadsMarkup() {
  GList* caps = notify_get_server_caps();
  bool markup = g_list_find_custom(caps, "body-markup", [](gconstpointer a, gconstpointer b) {
                  return g_strcmp0(static_cast<const char*>(a), static_cast<const char*>(b));
                }) != nullptr;
  g_list_free_full(caps, g_free);
  return markup;
}

std::string BodyText(const std::string& message) {
  if (!ServerReadsMarkup()) return message;
  char* escaped = g_markup_escape_text(message.c_str(), -1);
  std::string body = escaped;
  g_free(escaped);
  return body;
}

}  // namespace

base::Error ShowNotification(const std::string& app, const std::string& title,
                             const std::string& message) {
  if (!notify_is_initted()) {
    if (!notify_init(app.c_str())) return base::Error::Make("notifications not available");
  } else {
    notify_set_app_name(app.c_str());
  }
  NotifyNotification* notification =
      notify_notification_new(title.c_str(), BodyText(message).c_str(), nullptr);
  GError* error = nullptr;
  bool shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (!shown) return TakeError(error);
  return base::Error();
}

}  // namespace desktop
