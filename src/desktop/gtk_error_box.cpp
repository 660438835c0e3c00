#include <gtk/gtk.h>

#include "desktop/gtk_dialogs.hpp"
#include "desktop/gtk_signal.hpp"

namespace desktop {

void StartErrorBox(const std::string& title, const std::string& text, std::function<void()> done) {
  // "%s" keeps the text from being read as a format or as markup.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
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
