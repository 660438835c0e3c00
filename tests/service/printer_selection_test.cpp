#include "service/printer_selection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"

namespace service {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A desktop whose list dialog ends with a preset choice and remembers how it was
// asked.
class DialogDesktop : public desktop::Desktop {
 public:
  explicit DialogDesktop(desktop::Choice choice) : choice_(std::move(choice)) {}

  base::Error ShowErrorBox(const std::string&, const std::string&) override {
    return base::Error::Make("no box");
  }
  desktop::Choice ChooseFromList(const std::string& title, const std::string& prompt,
                                 const std::vector<std::string>& items) override {
    ++dialogs;
    this->title = title;
    this->prompt = prompt;
    this->items = items;
    return choice_;
  }
  base::Error Notify(const std::string&, const std::string&, const std::string&) override {
    return base::Error::Make("no notifications");
  }
  base::Error RunTray(std::function<void(desktop::TrayControl&)>, std::function<void()>) override {
    return base::Error::Make("no tray");
  }

  int dialogs = 0;
  std::string title;
  std::string prompt;
  std::vector<std::string> items;

 private:
  desktop::Choice choice_;
};

struct Saved {
  std::string path;
  std::string name;
};

// Printer operations with a preset list and a recorded, optionally failing save.
struct FakePrinters {
  base::Result<std::vector<std::string>> listed = std::vector<std::string>{"as_pdf", "HP Laser"};
  base::Error save_error;
  std::vector<Saved> saved;

  PrinterFacilities Facilities() {
    return {[this] { return listed; },
            [this](const std::string& path, const std::string& name) {
              saved.push_back({path, name});
              return save_error;
            }};
  }
};

constexpr const char* kPath = "/cfg/printer_config.json";
constexpr const char* kListing = "no printer selected, listing available printers...";
constexpr const char* kFound = "found 2 printer(s): [as_pdf HP Laser]";
constexpr const char* kShowing = "showing printer selection dialog...";

std::vector<std::string> Prompt(DialogDesktop& desktop, FakePrinters& printers) {
  base::ScopedLogCapture log;
  PromptPrinterSelection(desktop, printers.Facilities(), kPath);
  return log.messages();
}

TEST(PromptPrinterSelectionTest, ShowsTheListedPrintersInOrder) {
  DialogDesktop desktop({desktop::ChoiceOutcome::kCancelled, "", base::Error()});
  FakePrinters printers;
  Prompt(desktop, printers);
  EXPECT_EQ(desktop.dialogs, 1);
  EXPECT_EQ(desktop.title, "Printer Selection");
  EXPECT_EQ(desktop.prompt, "Select a printer");
  EXPECT_THAT(desktop.items, ElementsAre("as_pdf", "HP Laser"));
}

TEST(PromptPrinterSelectionTest, EndsWithoutDialogWhenThereIsNothingToChoose) {
  const struct {
    base::Result<std::vector<std::string>> listed;
    const char* last_line;
  } cases[] = {
      {base::Error::Make("lpstat: not found"), "failed to list printers: lpstat: not found"},
      {std::vector<std::string>{}, "no printers found"},
  };
  for (const auto& c : cases) {
    DialogDesktop desktop({desktop::ChoiceOutcome::kChosen, "HP Laser", base::Error()});
    FakePrinters printers;
    printers.listed = c.listed;
    EXPECT_THAT(Prompt(desktop, printers), ElementsAre(kListing, c.last_line));
    EXPECT_EQ(desktop.dialogs, 0);
    EXPECT_TRUE(printers.saved.empty());
  }
}

TEST(PromptPrinterSelectionTest, LogsEveryOutcomeWithoutAChoiceAndSavesNothing) {
  const struct {
    desktop::Choice choice;
    const char* last_line;
  } cases[] = {
      {{desktop::ChoiceOutcome::kCancelled, "", base::Error()},
       "printer selection dialog canceled by user"},
      {{desktop::ChoiceOutcome::kNotSupported, "", base::Error()},
       "printer selection dialog not supported (headless environment)"},
      {{desktop::ChoiceOutcome::kFailed, "", base::Error::Make("zenity crashed")},
       "printer selection dialog failed: zenity crashed"},
      {{desktop::ChoiceOutcome::kChosen, " \t ", base::Error()}, "dialog returned empty selection"},
  };
  for (const auto& c : cases) {
    DialogDesktop desktop(c.choice);
    FakePrinters printers;
    EXPECT_THAT(Prompt(desktop, printers), ElementsAre(kListing, kFound, kShowing, c.last_line));
    EXPECT_TRUE(printers.saved.empty()) << c.last_line;
  }
}

TEST(PromptPrinterSelectionTest, SavesTheTrimmedChoice) {
  DialogDesktop desktop({desktop::ChoiceOutcome::kChosen, "  HP Laser \n", base::Error()});
  FakePrinters printers;
  EXPECT_THAT(
      Prompt(desktop, printers),
      ElementsAreArray({kListing, kFound, kShowing, "dialog returned selection: \"HP Laser\"",
                        "persisted printer selection: HP Laser"}));
  ASSERT_EQ(printers.saved.size(), 1u);
  EXPECT_EQ(printers.saved[0].path, kPath);
  EXPECT_EQ(printers.saved[0].name, "HP Laser");
}

TEST(PromptPrinterSelectionTest, QuotesTheChoiceAndReportsAFailedSave) {
  DialogDesktop desktop({desktop::ChoiceOutcome::kChosen, "Sala \"B\"", base::Error()});
  FakePrinters printers;
  printers.save_error = base::Error::Make("rename: permission denied");
  std::vector<std::string> lines = Prompt(desktop, printers);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "dialog returned selection: \"Sala \\\"B\\\"\"");
  EXPECT_EQ(lines[4], "failed to persist printer selection: rename: permission denied");
}

}  // namespace
}  // namespace service
