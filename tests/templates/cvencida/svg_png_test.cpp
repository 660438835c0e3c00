#include "templates/cvencida/svg_png.hpp"

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "templates/testing/png_image.hpp"

namespace cvencida {
namespace {

TEST(RenderSvgToPngTest, StretchesEachAxisOfTheViewBoxOnItsOwn) {
  // The view box is twice as wide as high and does not start at the origin; its
  // left half is filled. On a square canvas the fill must cover exactly the left
  // half, top to bottom.
  constexpr std::string_view kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg"
      width="400" height="10" viewBox="10 20 100 50">
    <rect x="10" y="20" width="50" height="50" fill="#ff0000"/></svg>)";
  base::Result<std::string> png = RenderSVGToPNG(kSvg, 40, 40);
  ASSERT_TRUE(png.ok()) << png.error().message();
  pdftools::Png image(png.value());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.width(), 40);
  EXPECT_EQ(image.height(), 40);
  ASSERT_TRUE(image.HasAlpha());
  for (int y : {0, 20, 39}) {
    EXPECT_EQ(image.Pixel(0, y), 0xFFFF0000u) << "y=" << y;
    EXPECT_EQ(image.Pixel(19, y), 0xFFFF0000u) << "y=" << y;
    EXPECT_EQ(image.Alpha(20, y), 0u) << "y=" << y;
    EXPECT_EQ(image.Alpha(39, y), 0u) << "y=" << y;
  }
}

// An opaque blue PNG of one pixel, base64-encoded for a data URL.
std::string BluePixelBase64() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s))[0] = 0xFF0000FF;
  cairo_surface_mark_dirty(s);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  std::string text = encoded;
  g_free(encoded);
  return text;
}

TEST(RenderSvgToPngTest, DrawsEmbeddedRasterPatternFills) {
  std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
      xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">
    <defs><pattern id="p" patternUnits="userSpaceOnUse" width="10" height="10">
      <image width="10" height="10" preserveAspectRatio="none"
             xlink:href="data:image/png;base64,)svg" +
                    BluePixelBase64() + R"svg("/>
    </pattern></defs>
    <rect width="10" height="10" fill="url(#p)"/></svg>)svg";
  base::Result<std::string> png = RenderSVGToPNG(svg, 8, 8);
  ASSERT_TRUE(png.ok()) << png.error().message();
  pdftools::Png image(png.value());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.Pixel(4, 4), 0xFF0000FFu);
}

TEST(RenderSvgToPngTest, ReportsADocumentThatDoesNotParse) {
  for (std::string_view bad : {"", "not svg at all", "<svg xmlns='http://www.w3.org/2000/svg'"}) {
    base::Result<std::string> png = RenderSVGToPNG(bad, 10, 10);
    EXPECT_FALSE(png.ok()) << "input: " << bad;
  }
}

}  // namespace
}  // namespace cvencida
