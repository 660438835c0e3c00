#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop.hpp"

namespace desktop {

// A notification-area icon (XEmbed system tray) whose menu opens on a left or a
// right click. Made and destroyed on the GTK thread; its TrayControl calls are
// handed to that thread.
class GtkTray : public TrayControl {
 public:
  GtkTray();
  ~GtkTray() override;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  void SetTooltip(const std::string& text) override;
  void SetIcon(const std::string& icon_file) override;
  int AddEntry(const std::string& title, const std::string& tooltip,
               std::function<void()> on_click) override;
  void DisableEntry(int entry) override;
  void AddSeparator() override;
  void Quit() override;

  // For tests: the menu and the icon.
  GtkMenu* menu() const { return GTK_MENU(menu_); }
  GtkStatusIcon* status_icon() const { return icon_; }

 private:
  void PopUp(guint button, guint32 time);
  int Append(GtkWidget* item);

  GtkStatusIcon* icon_;
  GtkWidget* menu_;
  std::vector<GtkWidget*> entries_;
};

}  // namespace desktop
