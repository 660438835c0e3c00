#include "desktop/gtk_tray.hpp"

#include "base/log.hpp"
#include "desktop/gtk_icon.hpp"
#include "desktop/gtk_loop.hpp"
#include "desktop/gtk_signal.hpp"

// GtkStatusIcon is deprecated in favour of StatusNotifier hosts, but it is the
// form that every XEmbed tray (and the test display's) shows with a tooltip, a
// picture of our own and a menu on both buttons.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace desktop {

GtkTray::GtkTray() : icon_(gtk_status_icon_new()), menu_(gtk_menu_new()) {
  g_object_ref_sink(menu_);
  gtk_status_icon_set_title(icon_, "Quorvel");
  // A left click "activates" the icon, a right click asks for its popup menu.
  ConnectSignal<GtkStatusIcon*>(icon_, "activate",
                                [this](GtkStatusIcon*) { PopUp(0, gtk_get_current_event_time()); });
  ConnectSignal<GtkStatusIcon*, guint, guint>(
      icon_, "popup-menu",
      [this](GtkStatusIcon*, guint button, guint time) { PopUp(button, time); });
  gtk_status_icon_set_visible(icon_, TRUE);
}

GtkTray::~GtkTray() {
  gtk_menu_popdown(GTK_MENU(menu_));
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
  gdk_display_flush(gdk_display_get_default());
}

void GtkTray::SetTooltip(const std::string& text) {
  GtkLoop::Instance().RunSync([&] { gtk_status_icon_set_tooltip_text(icon_, text.c_str()); });
}

void GtkTray::SetIcon(const std::string& icon_file) {
  GtkLoop::Instance().RunSync([&] {
    base::Result<GdkPixbuf*> pixbuf = PixbufFromIconFile(icon_file);
    if (!pixbuf.ok()) {
      base::Logf("failed to set tray icon: {}", pixbuf.error().message());
      return;
    }
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf.value());
    g_object_unref(pixbuf.value());
  });
}

int GtkTray::AddEntry(const std::string& title, const std::string& tooltip,
                      std::function<void()> on_click) {
  int entry = -1;
  GtkLoop::Instance().RunSync([&] {
    GtkWidget* item = gtk_menu_item_new_with_label(title.c_str());
    if (!tooltip.empty()) gtk_widget_set_tooltip_text(item, tooltip.c_str());
    ConnectSignal<GtkMenuItem*>(item, "activate",
                                [on_click = std::move(on_click)](GtkMenuItem*) { on_click(); });
    entry = Append(item);
  });
  return entry;
}

void GtkTray::DisableEntry(int entry) {
  GtkLoop::Instance().RunSync([&] {
    if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
    gtk_widget_set_sensitive(entries_[entry], FALSE);
  });
}

void GtkTray::AddSeparator() {
  GtkLoop::Instance().RunSync([&] { Append(gtk_separator_menu_item_new()); });
}

void GtkTray::Quit() { GtkLoop::Instance().Quit(); }

void GtkTray::PopUp(guint button, guint32 time) {
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button,
                 time);
}

int GtkTray::Append(GtkWidget* item) {
  gtk_widget_show(item);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  entries_.push_back(item);
  return static_cast<int>(entries_.size()) - 1;
}

}  // namespace desktop

G_GNUC_END_IGNORE_DEPRECATIONS
