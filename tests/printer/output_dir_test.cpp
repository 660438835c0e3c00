#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing.hpp"
#include "printer/output_dir.hpp"

namespace printer {
namespace {

using testing_support::ScopedChdir;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(OutputDirTest, TrimmedVariableElseWorkingDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  {
    ScopedEnv dir("ZEFRAN_PDF_OUTPUT_DIR", " \t/srv/pdf out \n");
    EXPECT_EQ(ResolveDefaultOutputDir(), "/srv/pdf out");
  }
  {
    ScopedEnv dir("ZEFRAN_PDF_OUTPUT_DIR", "   ");
    EXPECT_EQ(ResolveDefaultOutputDir(), cwd);
  }
  ScopedEnv dir("ZEFRAN_PDF_OUTPUT_DIR", std::nullopt);
  EXPECT_EQ(ResolveDefaultOutputDir(), cwd);
}

TEST(OutputDirTest, TemporaryDirectoryWhenTheWorkingDirectoryIsGone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not let a process's working directory be removed";
#endif
  ScopedEnv dir("ZEFRAN_PDF_OUTPUT_DIR", std::nullopt);
  ScopedEnv tmpdir("TMPDIR", "/var/tmp");
  TempDir tmp;
  std::filesystem::create_directory(tmp / "gone");
  ScopedChdir cd(tmp / "gone");
  std::filesystem::remove(tmp / "gone");
  EXPECT_EQ(ResolveDefaultOutputDir(), "/var/tmp");
}

}  // namespace
}  // namespace printer
