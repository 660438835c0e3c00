#include "templates/cvencida/logo.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The Windows build embeds the logo as rasterised at build time by the build
// machine's librsvg (rsvg-convert); it must be the picture drawn here at run time.
TEST(LogoTest, TheBuildTimePictureIsTheOneDrawnAtRunTime) {
  pdftools::Png drawn(LogoPNG());
  pdftools::Png built = pdftools::ReadPngFile(QUORVEL_LOGO_PNG);
  ASSERT_TRUE(drawn.ok());
  ASSERT_TRUE(built.ok());
  ASSERT_EQ(built.width(), drawn.width());
  ASSERT_EQ(built.height(), drawn.height());
  int largest_difference = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = (drawn.Pixel(x, y) >> shift) & 0xFF;
        const int b = (built.Pixel(x, y) >> shift) & 0xFF;
        largest_difference = std::max(largest_difference, std::abs(a - b));
      }
    }
  }
  EXPECT_EQ(largest_difference, 0);
}

}  // namespace
}  // namespace cvencida
