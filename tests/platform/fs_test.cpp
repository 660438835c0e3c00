#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/testing.hpp"

namespace platform {
namespace {

using ::testing::MatchesRegex;
using testing_support::ReadWholeFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FsTest, MakeDirsCreatesParentsAndAcceptsAnExistingDirectory) {
  TempDir tmp;
  const std::string dir = tmp / "a/b/c";
  ASSERT_FALSE(MakeDirs(dir, 0755));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  struct stat st;
  ASSERT_EQ(::stat((tmp / "a").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
  EXPECT_FALSE(MakeDirs(dir, 0755));
}

TEST(FsTest, MakeDirsFailsWhenAFileIsInTheWay) {
  TempDir tmp;
  WriteFile(tmp / "file", "x");
  EXPECT_TRUE(MakeDirs(tmp / "file", 0755));
  EXPECT_TRUE(MakeDirs(tmp / "file/sub", 0755));
}

TEST(FsTest, ExistsTellsFilesDirectoriesAndNothingApart) {
  TempDir tmp;
  WriteFile(tmp / "file", "x");
  EXPECT_TRUE(Exists(tmp / "file").value());
  EXPECT_TRUE(Exists(tmp.path()).value());
  EXPECT_FALSE(Exists(tmp / "missing").value());
  EXPECT_FALSE(Exists(tmp / "file/below").value());
}

TEST(FsTest, ExistsReportsACheckThatCannotBeMade) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  TempDir tmp;
  ASSERT_FALSE(MakeDirs(tmp / "locked", 0755));
  ::chmod((tmp / "locked").c_str(), 0);
  base::Result<bool> exists = Exists(tmp / "locked/x");
  EXPECT_FALSE(exists.ok());
}

TEST(FsTest, ReadFileTellsMissingFromOtherFailures) {
  TempDir tmp;
  WriteFile(tmp / "file", std::string("a\0b\n", 4));
  EXPECT_EQ(ReadFile(tmp / "file").value(), std::string("a\0b\n", 4));

  base::Result<std::string> missing = ReadFile(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().IsNotFound());
  EXPECT_THAT(missing.error().message(), ::testing::HasSubstr("missing"));

  base::Result<std::string> directory = ReadFile(tmp.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_FALSE(directory.error().IsNotFound());
}

TEST(FsTest, AbsolutePathJoinsTheWorkingDirectoryAndCleans) {
  const std::string cwd = WorkingDirectory().value();
  EXPECT_EQ(AbsolutePath("x/./y/../z.pdf").value(), cwd + "/x/z.pdf");
  EXPECT_EQ(AbsolutePath("/a//b/../c").value(), "/a/c");
  EXPECT_EQ(AbsolutePath(".").value(), cwd);
}

TEST(FsTest, CreateExclusiveMakesOwnerOnlyFilesWithRandomNumbers) {
  TempDir tmp;
  std::set<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    base::Result<OutputFile> file = CreateExclusive(tmp.path(), "zefran-*.pdf");
    ASSERT_TRUE(file.ok()) << file.error().message();
    EXPECT_THAT(file.value().path(), MatchesRegex(".*/zefran-[0-9]+\\.pdf"));
    struct stat st;
    ASSERT_EQ(::stat(file.value().path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    paths.insert(file.value().path());
  }
  EXPECT_EQ(paths.size(), 20u);
}

TEST(FsTest, CreateExclusiveWithoutAStarAppendsTheNumber) {
  TempDir tmp;
  base::Result<OutputFile> file = CreateExclusive(tmp.path(), "tmp");
  ASSERT_TRUE(file.ok());
  EXPECT_THAT(BaseName(file.value().path()), MatchesRegex("tmp[0-9]+"));
}

TEST(FsTest, CreateExclusiveFailsInAMissingDirectoryAndRejectsSeparators) {
  TempDir tmp;
  EXPECT_FALSE(CreateExclusive(tmp / "missing", "zefran-*.pdf").ok());
  EXPECT_FALSE(CreateExclusive(tmp.path(), "sub/zefran-*.pdf").ok());
  EXPECT_TRUE(testing_support::ListDir(tmp.path()).empty());
}

TEST(FsTest, OutputFileWritesSyncsAndClosesOnce) {
  TempDir tmp;
  base::Result<OutputFile> created = CreateExclusive(tmp.path(), "f-*");
  ASSERT_TRUE(created.ok());
  OutputFile file = std::move(created).value();
  const std::string big(1 << 20, 'x');
  EXPECT_FALSE(file.Write("head\n"));
  EXPECT_FALSE(file.Write(big));
  EXPECT_FALSE(file.Sync());
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Write("late"));
  EXPECT_EQ(ReadWholeFile(file.path()), "head\n" + big);
}

TEST(FsTest, RenameReplaceSwapsTheTargetAndRemoveFileDeletes) {
  TempDir tmp;
  WriteFile(tmp / "new", "new");
  WriteFile(tmp / "target", "old");
  ASSERT_FALSE(RenameReplace(tmp / "new", tmp / "target"));
  EXPECT_EQ(ReadWholeFile(tmp / "target"), "new");
  EXPECT_FALSE(Exists(tmp / "new").value());
  EXPECT_TRUE(RenameReplace(tmp / "new", tmp / "target"));

  EXPECT_FALSE(RemoveFile(tmp / "target"));
  EXPECT_FALSE(Exists(tmp / "target").value());
  EXPECT_TRUE(RemoveFile(tmp / "target").IsNotFound());
}

}  // namespace
}  // namespace platform
