#include <gtk/gtk.h>

#include "desktop/gtk_dialogs.hpp"
#include "desktop/gtk_signal.hpp"

namespace desktop {
namespace {

constexpr int kMargin = 12;

GtkWidget* ItemRow(const std::string& item) {
  GtkWidget* label = gtk_label_new(item.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_margin_start(label, 6);
  gtk_widget_set_margin_end(label, 6);
  gtk_widget_set_margin_top(label, 4);
  gtk_widget_set_margin_bottom(label, 4);
  return label;
}

GtkWidget* ItemList(const std::vector<std::string>& items) {
  GtkWidget* list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), FALSE);
  for (const std::string& item : items) gtk_list_box_insert(GTK_LIST_BOX(list), ItemRow(item), -1);
  return list;
}

GtkWidget* Scrolled(GtkWidget* child) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_widget_set_vexpand(scrolled, TRUE);
  gtk_container_add(GTK_CONTAINER(scrolled), child);
  return scrolled;
}

// The dialog's contents: the prompt above the scrolled list.
void FillContent(GtkDialog* dialog, const std::string& prompt, GtkWidget* list) {
  GtkWidget* content = gtk_dialog_get_content_area(dialog);
  gtk_box_set_spacing(GTK_BOX(content), 8);
  gtk_container_set_border_width(GTK_CONTAINER(content), kMargin);
  GtkWidget* label = gtk_label_new(prompt.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), Scrolled(list), TRUE, TRUE, 0);
}

}  // namespace

void StartListDialog(const std::string& title, const std::string& prompt,
                     const std::vector<std::string>& items, std::function<void(Choice)> done) {
  GtkWidget* widget = gtk_dialog_new();
  GtkDialog* dialog = GTK_DIALOG(widget);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_default_size(window, 360, 320);
  gtk_dialog_add_button(dialog, "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_OK, FALSE);

  GtkWidget* list = ItemList(items);
  FillContent(dialog, prompt, list);

  ConnectSignal<GtkListBox*, GtkListBoxRow*>(
      list, "row-selected", [dialog](GtkListBox*, GtkListBoxRow* row) {
        gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_OK, row != nullptr);
      });
  ConnectSignal<GtkListBox*, GtkListBoxRow*>(
      list, "row-activated",
      [dialog](GtkListBox*, GtkListBoxRow*) { gtk_dialog_response(dialog, GTK_RESPONSE_OK); });
  ConnectSignal<GtkDialog*, gint>(
      widget, "response", [items, list, done = std::move(done)](GtkDialog* self, gint response) {
        Choice choice{ChoiceOutcome::kCancelled, "", base::Error()};
        GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(list));
        if (response == GTK_RESPONSE_OK) {
          // OK is insensitive without a selection; an activated row is selected.
          if (row == nullptr) return;
          choice =
              Choice{ChoiceOutcome::kChosen, items[gtk_list_box_row_get_index(row)], base::Error()};
        }
        std::function<void(Choice)> finish = done;
        gtk_widget_destroy(GTK_WIDGET(self));
        finish(std::move(choice));
      });

  gtk_widget_show_all(widget);
  gtk_list_box_unselect_all(GTK_LIST_BOX(list));
  // The keyboard starts on the first item without selecting it: the arrow keys
  // select, Enter chooses.
  if (GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0)) {
    gtk_widget_grab_focus(GTK_WIDGET(first));
  }
  gtk_window_present(window);
}

}  // namespace desktop
