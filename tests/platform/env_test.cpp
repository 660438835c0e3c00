#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/env.hpp"
#include "platform/testing.hpp"

namespace platform {
namespace {

using testing_support::ScopedEnv;

TEST(EnvTest, GetEnvIsEmptyWhenUnsetAndSetEnvRoundTrips) {
  ScopedEnv unset("QUORVEL_TEST_VAR", std::nullopt);
  EXPECT_EQ(GetEnv("QUORVEL_TEST_VAR"), "");
  ASSERT_FALSE(SetEnv("QUORVEL_TEST_VAR", " a b "));
  EXPECT_EQ(GetEnv("QUORVEL_TEST_VAR"), " a b ");
  ASSERT_FALSE(UnsetEnv("QUORVEL_TEST_VAR"));
  EXPECT_EQ(GetEnv("QUORVEL_TEST_VAR"), "");
}

TEST(EnvTest, TempDirectoryFollowsTmpdir) {
  {
    ScopedEnv tmpdir("TMPDIR", "/var/tmp/x/");
    EXPECT_EQ(TempDirectory(), "/var/tmp/x");
  }
  {
    ScopedEnv tmpdir("TMPDIR", "relative");
    EXPECT_EQ(TempDirectory(), "relative");
  }
  ScopedEnv tmpdir("TMPDIR", std::nullopt);
  EXPECT_EQ(TempDirectory(), "/tmp");
}

TEST(EnvTest, ProcessFacts) {
  EXPECT_EQ(WorkingDirectory().value(), std::filesystem::current_path().string());
  EXPECT_EQ(ProcessId(), static_cast<int>(::getpid()));
  base::Result<std::string> host = HostName();
  ASSERT_TRUE(host.ok());
  EXPECT_FALSE(host.value().empty());
}

}  // namespace
}  // namespace platform
