#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "printer/fake_windows.hpp"
#include "printer/powershell.hpp"
#include "printer/printer_list.hpp"
#include "printer/windows_chain.hpp"

namespace printer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::ScopedEnv;
using testing_support::WriteScript;

using Names = std::vector<std::string>;

TEST(PrinterListTest, WithAsPDFPutsItFirstAndDropsEveryOtherSpelling) {
  struct Case {
    Names in;
    Names out;
  };
  const Case cases[] = {
      {{}, {"as_pdf"}},
      {{"HP", " AS_PDF ", "as_pdf2", "As_Pdf"}, {"as_pdf", "HP", "as_pdf2"}},
      {{"HP", "hp", " HP\t", ""}, {"as_pdf", "HP", "hp"}},
      {{"  ", "B", "A", "B"}, {"as_pdf", "B", "A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithAsPDF(c.in), c.out);
}

TEST(PrinterListTest, UniqueNonEmptyTrimsAndKeepsFirstOccurrences) {
  EXPECT_EQ(UniqueNonEmpty({" A ", "A", "\r\n", "a", "B", " a"}), (Names{"A", "a", "B"}));
}

class DiscoveryTest : public FakeWindowsTest {};

TEST_F(DiscoveryTest, ListsGetPrinterNamesFromCrlfOutput) {
  AddProgram("powershell", 0, "printf 'A\\r\\nB\\r\\n\\r\\nA\\r\\n'");
  base::ScopedLogCapture log;
  base::Result<Names> printers = ListPrintersWithAsPDF();
  ASSERT_TRUE(printers.ok()) << printers.error().message();
  EXPECT_EQ(printers.value(), (Names{"as_pdf", "A", "B"}));
  EXPECT_THAT(Runs(), ElementsAre(Names{"-NoProfile", "-Command",
                                        "Get-Printer | Select-Object -ExpandProperty Name"}));
  EXPECT_THAT(log.messages(), ElementsAre("listing printers on windows",
                                          "listing Windows printers via PowerShell Get-Printer",
                                          "found 3 Windows printer(s)"));
}

TEST_F(DiscoveryTest, KeepsBytesAndCaseAndDropsAsPDF) {
  AddProgram("powershell.exe", 0,
             "printf '  AS_PDF \\nas_pdf2\\nOffice HP\\noffice hp\\n Caf\\351 \\n'");
  base::Result<Names> printers = ListPrintersWithAsPDF();
  ASSERT_TRUE(printers.ok());
  EXPECT_EQ(printers.value(), (Names{"as_pdf", "as_pdf2", "Office HP", "office hp", "Caf\xE9"}));
}

TEST_F(DiscoveryTest, NoPrintersGiveAsPDFAlone) {
  AddProgram("pwsh");
  base::Result<Names> printers = ListPrintersWithAsPDF();
  ASSERT_TRUE(printers.ok());
  EXPECT_EQ(printers.value(), Names{"as_pdf"});
}

TEST_F(DiscoveryTest, AFailingPowerShellGivesItsOutputAndNoList) {
  AddProgram("powershell", 1, "echo ' Get-Printer : access denied ' >&2");
  base::Result<Names> printers = ListPrintersWithAsPDF();
  ASSERT_FALSE(printers.ok());
  EXPECT_EQ(printers.error().message(),
            "powershell Get-Printer failed: exit status 1: Get-Printer : access denied");
}

TEST_F(DiscoveryTest, AHangingPowerShellIsEndedAndTheListingFails) {
  AddProgram("powershell", 0, "printf 'HP\\r\\n'; /bin/sleep 1000");
  base::Result<Names> printers = ListInstalledPrinters(std::chrono::milliseconds(300));
  ASSERT_FALSE(printers.ok());
  EXPECT_EQ(printers.error().message(), "powershell Get-Printer failed: timed out after 300ms: HP");
}

// A PowerShell that takes a while: the requests made meanwhile wait for its list.
TEST_F(DiscoveryTest, RequestsAtTheSameMomentShareOnePowerShellRun) {
  AddProgram("powershell", 0, "/bin/sleep 2; printf 'A\\r\\nB\\r\\n'");
  std::vector<std::future<base::Result<Names>>> requests;
  for (int i = 0; i < 4; ++i) {
    requests.push_back(std::async(std::launch::async, [] { return ListPrintersWithAsPDF(); }));
  }
  for (auto& request : requests) {
    base::Result<Names> printers = request.get();
    ASSERT_TRUE(printers.ok()) << printers.error().message();
    EXPECT_EQ(printers.value(), (Names{"as_pdf", "A", "B"}));
  }
  EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(DiscoveryTest, NoPowerShellIsAnError) {
  ScopedEnv root("SystemRoot", "  ");
  ScopedEnv windir("WINDIR", "\t");
  base::Result<Names> printers = ListPrintersWithAsPDF();
  ASSERT_FALSE(printers.ok());
  EXPECT_EQ(printers.error().message(), "powershell not found: powershell executable not found");
  EXPECT_THAT(Runs(), IsEmpty());
}

TEST_F(DiscoveryTest, PowerShellPathPrefersThePathNamesInOrder) {
  AddProgram("pwsh");
  EXPECT_EQ(PowerShellPath().value(), bin_ / "pwsh");
  AddProgram("pwsh.exe");
  EXPECT_EQ(PowerShellPath().value(), bin_ / "pwsh.exe");
  AddProgram("powershell");
  EXPECT_EQ(PowerShellPath().value(), bin_ / "powershell");
  AddProgram("powershell.exe");
  EXPECT_EQ(PowerShellPath().value(), bin_ / "powershell.exe");
}

TEST_F(DiscoveryTest, FallsBackToSystemRootThenWindir) {
  const std::string windows = work_ / "Windows";
  const std::string program = windows + "/System32/WindowsPowerShell/v1.0/powershell.exe";
  std::filesystem::create_directories(std::filesystem::path(program).parent_path());
  WriteScript(program, "printf 'Office\\n'\n");
  {
    ScopedEnv root("SystemRoot", " " + windows + " ");
    EXPECT_EQ(PowerShellPath().value(), program);
    base::Result<Names> printers = ListPrintersWithAsPDF();
    ASSERT_TRUE(printers.ok());
    EXPECT_EQ(printers.value(), (Names{"as_pdf", "Office"}));
  }
  {
    ScopedEnv root("SystemRoot", " ");
    ScopedEnv windir("WINDIR", windows);
    EXPECT_EQ(PowerShellPath().value(), program);
  }
  ScopedEnv root("SystemRoot", work_ / "NoWindows");
  ScopedEnv windir("WINDIR", windows);
  EXPECT_FALSE(PowerShellPath().ok());
}

}  // namespace
}  // namespace printer
