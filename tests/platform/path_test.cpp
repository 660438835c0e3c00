#include <gtest/gtest.h>

#include <string>

#include "platform/fs.hpp"

namespace platform {
namespace {

struct PathCase {
  std::string path;
  std::string dir;
  std::string base;
  bool absolute;
};

TEST(PathTest, DirNameBaseNameAndIsAbsolute) {
  const PathCase cases[] = {
      {"printer_config.json", ".", "printer_config.json", false},
      {"conf/printer_config.json", "conf", "printer_config.json", false},
      {"a/b//c.json", "a/b", "c.json", false},
      {"/etc/c.json", "/etc", "c.json", true},
      {"/c.json", "/", "c.json", true},
      {"/a/b/", "/a/b", "", true},
      {"./c.json", ".", "c.json", false},
      {"", ".", "", false},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(IsAbsolute(c.path), c.absolute) << c.path;
  }
}

TEST(PathTest, JoinPathAddsOneSeparatorAndKeepsRelativeDirs) {
  EXPECT_EQ(JoinPath("out", "zefran-1.pdf"), "out/zefran-1.pdf");
  EXPECT_EQ(JoinPath("out/", "zefran-1.pdf"), "out/zefran-1.pdf");
  EXPECT_EQ(JoinPath("/", "x"), "/x");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(JoinPath("./a", "x"), "./a/x");
}

}  // namespace
}  // namespace platform
