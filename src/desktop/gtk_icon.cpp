#include "desktop/gtk_icon.hpp"

#include <string>

namespace desktop {
namespace {

base::Error TakeError(GError* error, std::string_view fallback) {
  std::string message = error != nullptr ? error->message : std::string(fallback);
  if (error != nullptr) g_error_free(error);
  return base::Error::Make("icon not readable: " + message);
}

}  // namespace

base::Result<GdkPixbuf*> PixbufFromIconFile(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), &error);
  // Close even after a failed write: a loader must not be dropped unclosed.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  if (pixbuf == nullptr) return TakeError(error, "no image");
  return pixbuf;
}

}  // namespace desktop
