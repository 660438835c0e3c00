// quorvel-render, run as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf_probe.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kTool = std::string(QUORVEL_BINARY_DIR) + "/quorvel-render";

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvel-render-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the tool with `args`, its standard error kept in err.txt.
  pdf_probe::CommandResult Tool(const std::string& args) {
    return pdf_probe::Run("'" + kTool + "' " + args + " 2>'" + dir_ + "/err.txt'");
  }

  std::string dir_;
};

TEST_F(RenderToolTest, RendersATemplateToAFile) {
  const std::string data = Write("data.json", "{}");
  const pdf_probe::CommandResult result = Tool("CALIBRATE '" + data + "' '" + dir_ + "/out.pdf'");
  ASSERT_EQ(result.status, 0) << Read("err.txt");
  EXPECT_THAT(Read("err.txt"), HasSubstr("render pdf template=CALIBRATE blocks=14300"));
  pdf_probe::PdfFile file(Read("out.pdf"));
  EXPECT_EQ(file.Check().status, 0);
  ASSERT_EQ(file.Pages().size(), 1u);
  EXPECT_EQ(file.Pages()[0].width, 612);
}

TEST_F(RenderToolTest, ReadsStandardInputAndWritesStandardOutput) {
  for (const std::string input : {"{}", "null", " {\"x\": 1} "}) {
    Write("in.json", input);
    const pdf_probe::CommandResult result = Tool("calibration - - <'" + dir_ + "/in.json'");
    ASSERT_EQ(result.status, 0) << input << ": " << Read("err.txt");
    EXPECT_THAT(result.output, StartsWith("%PDF-")) << input;
  }
}

TEST_F(RenderToolTest, FailsWithAMessage) {
  const std::string good = Write("good.json", "{}");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"nada '" + good + "' -", "unknown template"},
      {"calibrate '" + Write("bad.json", "{") + "' -", "invalid json"},
      {"calibrate '" + Write("list.json", "[1]") + "' -", "must hold a JSON object"},
      {"calibrate '" + dir_ + "/missing.json' -", "cannot open"},
      {"calibrate '" + good + "' '" + dir_ + "/no/such/dir/out.pdf'", "cannot write"},
      {"calibrate '" + good + "'", "usage: quorvel-render"},
  };
  for (const Case& c : cases) {
    const pdf_probe::CommandResult result = Tool(c.args);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_TRUE(result.output.empty()) << c.args;
    EXPECT_THAT(Read("err.txt"), HasSubstr(c.message)) << c.args;
  }
}

}  // namespace
