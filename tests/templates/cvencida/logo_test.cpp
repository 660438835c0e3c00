#include "templates/cvencida/logo.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

#include "templates/testing/png_image.hpp"

namespace cvencida {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(LogoTest, IsADrawingOfItsOwnWithTheBanksViewBox) {
  std::string_view svg = LogoSVG();
  EXPECT_THAT(svg, HasSubstr(R"(viewBox="0 0 203 70")"));
  // Shapes only: no fonts or outside files that could differ between machines.
  EXPECT_THAT(svg, Not(HasSubstr("<text")));
  EXPECT_THAT(svg, Not(HasSubstr("href")));
}

TEST(LogoTest, RasterisesAt200By60WithTransparency) {
  pdftools::Png image(LogoPNG());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.width(), 200);
  EXPECT_EQ(image.height(), 60);
  ASSERT_TRUE(image.HasAlpha());
  int clear = 0, opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      clear += image.Alpha(x, y) == 0;
      opaque += image.Alpha(x, y) == 0xFF;
    }
  }
  EXPECT_GT(clear, 0);
  EXPECT_GT(opaque, 0);
  EXPECT_EQ(&LogoPNG(), &LogoPNG());  // made once, then shared
}

}  // namespace
}  // namespace cvencida
