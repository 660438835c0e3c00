#include "desktop/tray_icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace desktop {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 30;
constexpr size_t kPixelsAt = 6 + 16 + 40;  // directory, entry, BITMAPINFOHEADER
constexpr size_t kMaskAt = kPixelsAt + kWidth * kHeight * 4;

uint32_t Le(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct Pixel {
  uint8_t b, g, r, a;
};

// The pixel at column x, row y counted from the top (bitmap rows run bottom-up).
Pixel PixelAt(std::string_view ico, int x, int y) {
  size_t at = kPixelsAt + ((kHeight - 1 - y) * kWidth + x) * 4;
  return {static_cast<uint8_t>(ico[at]), static_cast<uint8_t>(ico[at + 1]),
          static_cast<uint8_t>(ico[at + 2]), static_cast<uint8_t>(ico[at + 3])};
}

bool MaskBit(std::string_view ico, int x, int y) {
  size_t row = kMaskAt + (kHeight - 1 - y) * 4;  // 32 pixels: exactly one padded row
  return (static_cast<uint8_t>(ico[row + x / 8]) >> (7 - x % 8)) & 1;
}

TEST(TrayIconFile, IsTheAssetFileByteForByte) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/tray.ico", std::ios::binary);
  ASSERT_TRUE(in) << "assets/tray.ico missing";
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(TrayIconFile(), file);
}

TEST(TrayIconFile, HoldsOne32By30ImageOf32BitsWithItsMask) {
  std::string_view ico = TrayIconFile();
  ASSERT_EQ(ico.size(), 4022u);
  // Icon directory: reserved 0, type 1 (icon), one image.
  EXPECT_EQ(Le(ico, 0, 2), 0u);
  EXPECT_EQ(Le(ico, 2, 2), 1u);
  EXPECT_EQ(Le(ico, 4, 2), 1u);
  // Its entry: 32 x 30, 32 bits per pixel, 4000 bytes at offset 22.
  EXPECT_EQ(Le(ico, 6, 1), 32u);
  EXPECT_EQ(Le(ico, 7, 1), 30u);
  EXPECT_EQ(Le(ico, 12, 2), 32u);
  EXPECT_EQ(Le(ico, 14, 4), 4000u);
  EXPECT_EQ(Le(ico, 18, 4), 22u);
  // BITMAPINFOHEADER: twice the height (colour rows and mask), one plane, 32 bits.
  EXPECT_EQ(Le(ico, 22, 4), 40u);
  EXPECT_EQ(Le(ico, 26, 4), 32u);
  EXPECT_EQ(Le(ico, 30, 4), 60u);
  EXPECT_EQ(Le(ico, 34, 2), 1u);
  EXPECT_EQ(Le(ico, 36, 2), 32u);
  EXPECT_EQ(Le(ico, 38, 4), 0u);  // uncompressed
}

TEST(TrayIconFile, MaskShowsTheScreenExactlyWhereThePictureIsTransparent) {
  std::string_view ico = TrayIconFile();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Pixel p = PixelAt(ico, x, y);
      ASSERT_TRUE(p.a == 0 || p.a == 0xFF) << x << "," << y;
      EXPECT_EQ(MaskBit(ico, x, y), p.a == 0) << x << "," << y;
    }
  }
}

TEST(TrayIconFile, ShowsAGreyPrinterWithASheetOnATransparentBackground) {
  std::string_view ico = TrayIconFile();
  int opaque = 0, grey = 0, white = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Pixel p = PixelAt(ico, x, y);
      if (p.a == 0) continue;
      ++opaque;
      if (p.r == p.g && p.g == p.b) ++grey;
      if (p.r == 0xFF && p.g == 0xFF && p.b == 0xFF) ++white;
    }
  }
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 29}, {31, 29}}) {
    EXPECT_EQ(PixelAt(ico, x, y).a, 0) << "corner " << x << "," << y;
  }
  // The top row is empty and the sheet sticks out above the body in the middle.
  EXPECT_EQ(PixelAt(ico, 16, 0).a, 0);
  EXPECT_EQ(PixelAt(ico, 16, 2).r, 0xFF);
  EXPECT_GT(opaque, kWidth * kHeight / 2);
  EXPECT_GE(grey, opaque - 4);  // only the power light has a colour
  EXPECT_GT(white, 100);        // the paper
}

}  // namespace
}  // namespace desktop
