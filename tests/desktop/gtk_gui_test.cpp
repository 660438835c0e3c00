// The GTK desktop on a real display: run under xvfb-run (see CMakeLists.txt). The
// test thread runs the GTK main loop; the calls under test come from a worker
// thread, as they do from the tray's menu task and the HTTP jobs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/log.hpp"
#include "desktop/desktop.hpp"
#include "desktop/gtk_loop.hpp"
#include "desktop/gtk_tray.hpp"
#include "desktop/tray_icon.hpp"

namespace desktop {
namespace {

using Drive = std::function<void(GtkWindow*)>;

Desktop& TheDesktop() {
  static Desktop* const desktop = MakeDesktop().release();
  return *desktop;
}

// Calls `fn` every 20 ms on the GTK thread while it returns true; the timer's id.
guint Every20ms(std::function<bool()> fn) {
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      [](gpointer data) -> gboolean { return (*static_cast<std::function<bool()>*>(data))(); },
      new std::function<bool()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

GtkWindow* ShownWindow(const std::string& title) {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    const char* t = gtk_window_get_title(window);
    if (t != nullptr && title == t && gtk_widget_get_mapped(GTK_WIDGET(window))) found = window;
  }
  g_list_free(windows);
  return found;
}

// Runs `call` on a worker thread while this thread runs the GTK main loop, and
// `drive` on the loop once a window titled `title` is on screen. A window that
// never comes, or a call that never returns, fails the test after 30 s.
template <typename T>
T WithWindow(const std::string& title, std::function<T()> call, Drive drive) {
  std::promise<T> result;
  std::future<T> future = result.get_future();
  std::thread worker;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  guint poller = 0;
  GtkLoop::Instance().RunMainLoop(
      [&] {
        worker = std::thread([&] {
          result.set_value(call());
          GtkLoop::Instance().Quit();
        });
        poller = Every20ms([&, driven = false]() mutable {
          if (!driven) {
            if (GtkWindow* window = ShownWindow(title)) {
              driven = true;
              drive(window);
            }
          }
          if (std::chrono::steady_clock::now() < deadline) return true;
          ADD_FAILURE() << "no window " << title << " or no result in time";
          if (GtkWindow* window = ShownWindow(title)) gtk_window_close(window);
          poller = 0;
          return false;
        });
      },
      [] {});
  worker.join();
  if (poller != 0) g_source_remove(poller);
  return future.get();
}

Choice ChooseWith(const std::vector<std::string>& items, Drive drive) {
  return WithWindow<Choice>(
      "Printer Selection",
      [&] { return TheDesktop().ChooseFromList("Printer Selection", "Select a printer", items); },
      std::move(drive));
}

// The first widget under `root` (itself included) that `match` accepts.
GtkWidget* Find(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  if (match(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
    found = Find(GTK_WIDGET(c->data), match);
  }
  g_list_free(children);
  return found;
}

GtkListBox* ListOf(GtkWindow* dialog) {
  return GTK_LIST_BOX(Find(GTK_WIDGET(dialog), [](GtkWidget* w) { return GTK_IS_LIST_BOX(w); }));
}

GtkWidget* Button(GtkWindow* dialog, GtkResponseType response) {
  return gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
}

std::vector<std::string> RowTexts(GtkListBox* list) {
  std::vector<std::string> texts;
  for (int i = 0; GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, i); ++i) {
    GtkWidget* label = Find(GTK_WIDGET(row), [](GtkWidget* w) { return GTK_IS_LABEL(w); });
    texts.push_back(gtk_label_get_text(GTK_LABEL(label)));
  }
  return texts;
}

const std::vector<std::string> kPrinters = {"as_pdf", "Oficina 2", "HP <LaserJet> & Co"};

TEST(GtkListDialog, ShowsPromptAndItemsInOrderWithNothingSelectedAndOkDisabled) {
  Choice choice = ChooseWith(kPrinters, [](GtkWindow* dialog) {
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    GtkWidget* prompt = Find(GTK_WIDGET(dialog), [](GtkWidget* w) {
      return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Select a printer";
    });
    EXPECT_NE(prompt, nullptr);
    GtkListBox* list = ListOf(dialog);
    EXPECT_EQ(RowTexts(list), kPrinters);
    EXPECT_EQ(gtk_list_box_get_selected_row(list), nullptr);
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(Button(dialog, GTK_RESPONSE_OK))), std::string("OK"));
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(Button(dialog, GTK_RESPONSE_CANCEL))),
              std::string("Cancel"));
    EXPECT_FALSE(gtk_widget_is_sensitive(Button(dialog, GTK_RESPONSE_OK)));
    gtk_button_clicked(GTK_BUTTON(Button(dialog, GTK_RESPONSE_CANCEL)));
  });
  EXPECT_EQ(choice.outcome, ChoiceOutcome::kCancelled);
}

TEST(GtkListDialog, OkGivesTheSelectedItem) {
  Choice choice = ChooseWith(kPrinters, [](GtkWindow* dialog) {
    GtkListBox* list = ListOf(dialog);
    GtkWidget* ok = Button(dialog, GTK_RESPONSE_OK);
    gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 2));
    EXPECT_TRUE(gtk_widget_is_sensitive(ok));
    gtk_list_box_unselect_all(list);
    EXPECT_FALSE(gtk_widget_is_sensitive(ok)) << "OK only while an item is selected";
    gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 2));
    gtk_button_clicked(GTK_BUTTON(ok));
  });
  EXPECT_EQ(choice.outcome, ChoiceOutcome::kChosen);
  EXPECT_EQ(choice.item, "HP <LaserJet> & Co");
}

TEST(GtkListDialog, ActivatingAnItemChoosesIt) {
  Choice choice = ChooseWith(kPrinters, [](GtkWindow* dialog) {
    GtkListBox* list = ListOf(dialog);
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, 1);
    gtk_list_box_select_row(list, row);
    g_signal_emit_by_name(list, "row-activated", row);
  });
  EXPECT_EQ(choice.outcome, ChoiceOutcome::kChosen);
  EXPECT_EQ(choice.item, "Oficina 2");
}

TEST(GtkListDialog, CancelAndTheCloseBoxCancelEvenWithASelection) {
  struct Case {
    const char* name;
    Drive close;
  };
  const Case cases[] = {
      {"Cancel button",
       [](GtkWindow* d) { gtk_button_clicked(GTK_BUTTON(Button(d, GTK_RESPONSE_CANCEL))); }},
      {"close box", [](GtkWindow* d) { gtk_window_close(d); }},
  };
  for (const Case& c : cases) {
    Choice choice = ChooseWith(kPrinters, [&c](GtkWindow* dialog) {
      GtkListBox* list = ListOf(dialog);
      gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 0));
      c.close(dialog);
    });
    EXPECT_EQ(choice.outcome, ChoiceOutcome::kCancelled) << c.name;
    EXPECT_EQ(choice.item, "") << c.name;
  }
}

TEST(GtkErrorBox, ShowsTheTextLiterallyWithAnErrorIconAndOneOkButton) {
  const std::string text = "server error: listen tcp <127.0.0.1:1>: address & port %s in use";
  base::Error error = WithWindow<base::Error>(
      "Quorvel Startup Error",
      [&] { return TheDesktop().ShowErrorBox("Quorvel Startup Error", text); },
      [&](GtkWindow* box) {
        ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(box));
        gchar* shown = nullptr;
        GtkMessageType type;
        gboolean markup = TRUE;
        g_object_get(box, "text", &shown, "message-type", &type, "use-markup", &markup, nullptr);
        EXPECT_EQ(std::string(shown), text);
        EXPECT_EQ(type, GTK_MESSAGE_ERROR);
        EXPECT_FALSE(markup);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* icon = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(box));
        G_GNUC_END_IGNORE_DEPRECATIONS
        ASSERT_TRUE(GTK_IS_IMAGE(icon));
        const gchar* icon_name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(icon), &icon_name, nullptr);
        EXPECT_EQ(std::string(icon_name ? icon_name : ""), "dialog-error");
        EXPECT_TRUE(gtk_widget_get_visible(icon));
        g_free(shown);
        EXPECT_EQ(Button(box, GTK_RESPONSE_CANCEL), nullptr);
        gtk_button_clicked(GTK_BUTTON(Button(box, GTK_RESPONSE_OK)));
      });
  EXPECT_FALSE(error) << error.message();
}

TEST(GtkErrorBox, ShowsWithoutAnyMainLoopAndEndsWithItsCloseBox) {
  // At start-up no loop runs yet: the calling thread runs the box itself, so the
  // box is closed from a timer on its context.
  bool closed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Every20ms([&] {
    if (GtkWindow* box = ShownWindow("Error Title")) {
      closed = true;
      gtk_window_close(box);
      return false;
    }
    return std::chrono::steady_clock::now() < deadline;
  });
  base::Error error = TheDesktop().ShowErrorBox("Error Title", "text");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(error);
}

TEST(GtkNotify, FailsWithTheBusErrorWhenNoNotificationServiceAnswers) {
  // The test runs without a session bus of its own (see CMakeLists.txt).
  base::Error error = TheDesktop().Notify("Quorvel", "Imprimiendo", "Imprimiendo en X");
  ASSERT_TRUE(error);
  EXPECT_NE(error.message(), "");
}

// The labels, tooltips and states of the menu's entries, in order; "-" for a
// separator.
struct Entry {
  std::string label;
  std::string tooltip;
  bool sensitive;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> MenuEntries(GtkMenu* menu) {
  std::vector<Entry> entries;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    GtkWidget* item = GTK_WIDGET(i->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      entries.push_back({"-", "", true});
      continue;
    }
    gchar* tooltip = gtk_widget_get_tooltip_text(item);
    entries.push_back({gtk_menu_item_get_label(GTK_MENU_ITEM(item)), tooltip ? tooltip : "",
                       static_cast<bool>(gtk_widget_get_sensitive(item))});
    g_free(tooltip);
  }
  g_list_free(items);
  return entries;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TEST(GtkTray, BuildsTheMenuAndIconAndDeliversClicksUntilQuit) {
  std::vector<std::string> clicks;
  std::thread::id click_thread;
  std::thread menu_task;
  bool exited = false;
  auto check_on_gtk_thread = [&](GtkTray& tray) {
    EXPECT_EQ(MenuEntries(tray.menu()),
              (std::vector<Entry>{{"Version: 2.0.20", "Version", false},
                                  {"-", "", true},
                                  {"Seleccionar impresora", "Seleccionar impresora", true},
                                  {"Salir", "Salir", true}}));
    gchar* tooltip = gtk_status_icon_get_tooltip_text(tray.status_icon());
    EXPECT_EQ(std::string(tooltip ? tooltip : ""), "Quorvel v2.0.20");
    g_free(tooltip);
    EXPECT_EQ(gtk_status_icon_get_storage_type(tray.status_icon()), GTK_IMAGE_PIXBUF);
    GList* items = gtk_container_get_children(GTK_CONTAINER(tray.menu()));
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 2)));
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 3)));
    g_list_free(items);
  };
  base::Error error = TheDesktop().RunTray(
      [&](TrayControl& control) {
        auto& tray = dynamic_cast<GtkTray&>(control);
        // As in the service, the menu is built here and used from another thread.
        tray.SetTooltip("Quorvel v2.0.20");
        tray.SetIcon(std::string(TrayIconFile()));
        int version = tray.AddEntry("Version: 2.0.20", "Version", [&] { clicks.push_back("v"); });
        tray.DisableEntry(version);
        tray.AddSeparator();
        EXPECT_EQ(tray.AddEntry("Seleccionar impresora", "Seleccionar impresora",
                                [&] {
                                  clicks.push_back("choose");
                                  click_thread = std::this_thread::get_id();
                                }),
                  2);
        menu_task = std::thread([&] {
          tray.AddEntry("Salir", "Salir", [&] { clicks.push_back("quit"); });
          GtkLoop::Instance().RunSync([&] { check_on_gtk_thread(tray); });
          tray.Quit();
        });
      },
      [&] { exited = true; });
  menu_task.join();
  EXPECT_FALSE(error);
  EXPECT_TRUE(exited);
  EXPECT_EQ(clicks, (std::vector<std::string>{"choose", "quit"}));
  EXPECT_EQ(click_thread, std::this_thread::get_id()) << "clicks arrive on the GTK thread";
}

TEST(GtkTray, AnIconThatCannotBeReadIsLoggedAndTheTrayGoesOn) {
  base::ScopedLogCapture log;
  bool ready = false;
  base::Error error = TheDesktop().RunTray(
      [&](TrayControl& tray) {
        tray.SetIcon("not an icon");
        ready = true;
        tray.Quit();
      },
      [] {});
  EXPECT_FALSE(error);
  EXPECT_TRUE(ready);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].rfind("failed to set tray icon: ", 0), 0u) << log.messages()[0];
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
}  // namespace desktop
