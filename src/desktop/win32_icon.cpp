#include "desktop/win32_icon.hpp"

#include <cstdint>

#include "desktop/win32_text.hpp"

namespace desktop {
namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;

uint32_t Le(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

base::Result<HICON> IconFromIconFile(std::string_view bytes) {
  if (bytes.size() < kDirectorySize + kEntrySize || Le(bytes, 0, 2) != 0 || Le(bytes, 2, 2) != 1 ||
      Le(bytes, 4, 2) == 0) {
    return base::Error::Make("icon not readable: not an icon file");
  }
  const size_t entry = kDirectorySize;
  const uint32_t size = Le(bytes, entry + 8, 4);
  const uint32_t offset = Le(bytes, entry + 12, 4);
  if (size == 0 || offset > bytes.size() || size > bytes.size() - offset) {
    return base::Error::Make("icon not readable: image outside the file");
  }
  // The image is stored as in an icon resource: a BITMAPINFOHEADER of twice the
  // height, the colour rows and the mask.
  auto* image = reinterpret_cast<PBYTE>(const_cast<char*>(bytes.data() + offset));
  HICON icon = CreateIconFromResourceEx(image, size, TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
  if (icon == nullptr) return SystemError("icon not readable", GetLastError());
  return icon;
}

}  // namespace desktop
