#include "templates/cvencida/qr_png.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "templates/testing/pdf_tools.hpp"
#include "templates/testing/png_image.hpp"

namespace cvencida {
namespace {

TEST(QrCodePngTest, ReadsBackAsItsText) {
  for (const std::string& text :
       std::vector<std::string>{"12345", "0098765432", "Pagaré N° 7", std::string(40, 'x')}) {
    base::Result<std::string> png = QrCodePNG(text, 128);
    ASSERT_TRUE(png.ok()) << png.error().message();
    pdftools::Png image(png.value());
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width(), 128);
    EXPECT_EQ(image.height(), 128);
    // The quiet zone keeps the corners white.
    EXPECT_EQ(image.Pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(image.Pixel(127, 127) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_THAT(pdftools::DecodeQrCodes(png.value(), "png"), testing::ElementsAre(text));
  }
}

TEST(QrCodePngTest, ReportsTextTooLongForAnyVersion) {
  EXPECT_FALSE(QrCodePNG(std::string(5000, 'x'), 128).ok());
}

}  // namespace
}  // namespace cvencida
