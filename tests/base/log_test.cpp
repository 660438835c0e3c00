#include "base/log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing.hpp"

namespace base {
namespace {

// The log file as another reader sees it now.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(SetLogFile(path_, false)); }

  testing_support::TempDir dir_;
  const std::string path_ = dir_ / "test.log";
};

TEST_F(LogFileTest, AnUnheldLineIsInTheFileAtOnce) {
  Log("first line");
  EXPECT_NE(FileText(path_).find(" first line\n"), std::string::npos);
}

TEST_F(LogFileTest, HeldLinesReachTheFileInOrderAtAFlushAndAtTheEndOfTheOutermostHold) {
  {
    HeldLogFlush hold;
    Log("before the answer");
    {
      HeldLogFlush inner;
      Log("from a nested step");
    }
    FlushLog();
    const std::string flushed = FileText(path_);
    EXPECT_NE(flushed.find(" before the answer\n"), std::string::npos) << flushed;
    EXPECT_GT(flushed.find(" from a nested step\n"), flushed.find(" before the answer\n"));
    Log("after the answer");
  }
  EXPECT_NE(FileText(path_).find(" after the answer\n"), std::string::npos);
}

}  // namespace
}  // namespace base
