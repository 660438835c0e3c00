#include "templates/cvencida/qr_png.hpp"

#include <qrcodegen/qrcodegen.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "templates/cvencida/grey_png.hpp"

namespace cvencida {
namespace {

constexpr int kQuietZone = 4;
// An 8-bit single-channel canvas is written as a grey PNG: 0 black, 255 white.
// Encoding it costs a third of an RGB one.
constexpr unsigned char kBlack = 0x00;
constexpr unsigned char kWhite = 0xFF;

std::vector<qrcodegen::QrSegment> SegmentsOf(const std::string& text) {
  // The segment builder reads a C string; a text holding a NUL goes in whole as bytes.
  if (text.find('\0') == std::string::npos) {
    return qrcodegen::QrSegment::makeSegments(text.c_str());
  }
  return {qrcodegen::QrSegment::makeBytes(std::vector<uint8_t>(text.begin(), text.end()))};
}

base::Result<qrcodegen::QrCode> Encode(std::string_view text) {
  try {
    // The level stays M: no raising it when the data would fit a stronger one.
    return qrcodegen::QrCode::encodeSegments(
        SegmentsOf(std::string(text)), qrcodegen::QrCode::Ecc::MEDIUM,
        qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
  } catch (const std::exception& e) {
    return base::Error::Make(std::string("qr encoding failed: ") + e.what());
  }
}

}  // namespace

base::Result<std::string> QrCodePNG(std::string_view text, int pixels) {
  if (pixels <= 0) return base::Error::Make("qr encoding failed: empty image");
  base::Result<qrcodegen::QrCode> qr = Encode(text);
  if (!qr.ok()) return qr.error();

  std::vector<unsigned char> image(static_cast<std::size_t>(pixels) * pixels);
  // Each pixel takes the colour of the module under it, so modules stay sharp
  // even when the image size is not a multiple of the module count.
  const int modules = qr.value().getSize() + 2 * kQuietZone;
  for (int py = 0; py < pixels; ++py) {
    unsigned char* row = image.data() + static_cast<std::size_t>(py) * pixels;
    int my = py * modules / pixels - kQuietZone;
    for (int px = 0; px < pixels; ++px) {
      int mx = px * modules / pixels - kQuietZone;
      row[px] = qr.value().getModule(mx, my) ? kBlack : kWhite;
    }
  }
  return EncodeGreyPNG(image, pixels, pixels);
}

}  // namespace cvencida
