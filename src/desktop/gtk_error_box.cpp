#include <gtk/gtk.h>

#include "desktop/gtk_dialogs.hpp"
#include "desktop/gtk_signal.hpp"

namespace desktop {
namespace {

// Message dialogs have shown no icon of their own since GTK 3.12; the error box
// still wants the error sign, so it sets one through the older call.
void ShowErrorIcon(GtkWidget* box) {
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(icon);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // Setting an image turns the box into an "other" message; it stays an error.
  g_object_set(box, "message-type", GTK_MESSAGE_ERROR, nullptr);
}

}  // namespace

void StartErrorBox(const std::string& title, const std::string& text, std::function<void()> done) {
  // "%s" keeps the text from being read as a format or as markup.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  ShowErrorIcon(box);
  GtkWindow* window = GTK_WINDOW(box);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  ConnectSignal<GtkDialog*, gint>(box, "response",
                                  [done = std::move(done)](GtkDialog* dialog, gint) {
                                    std::function<void()> finish = done;
                                    gtk_widget_destroy(GTK_WIDGET(dialog));
                                    finish();
                                  });
  gtk_window_present(window);
}

}  // namespace desktop
