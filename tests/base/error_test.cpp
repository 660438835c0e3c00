#include "base/error.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ErrorTest, WrapPrefixesTheMessageAndKeepsTheKind) {
  for (ErrorKind kind : {ErrorKind::kNotFound, ErrorKind::kOther}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Error wrapped = Error::Make("open x: No such file", kind).Wrap("load").Wrap("start");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped.message(), "start: load: open x: No such file");
    EXPECT_EQ(wrapped.kind(), kind);
    EXPECT_EQ(wrapped.IsNotFound(), kind == ErrorKind::kNotFound);
  }
}

TEST(ErrorTest, WrappingNoErrorIsStillNoError) {
  const Error wrapped = Error().Wrap("load");
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(wrapped.message(), "");
  EXPECT_FALSE(wrapped.IsNotFound());
}

TEST(ErrorTest, AResultCarriesTheErrorItWasMadeFrom) {
  const Result<int> failed = Error::Make("gone", ErrorKind::kNotFound).Wrap("read");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "read: gone");
  EXPECT_TRUE(failed.error().IsNotFound());

  const Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);
  EXPECT_FALSE(value.error());
}

}  // namespace
}  // namespace base
