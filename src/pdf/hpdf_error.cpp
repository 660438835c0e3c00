#include "pdf/hpdf_error.hpp"

#include <fmt/format.h>
#include <hpdf.h>

#include <string_view>

namespace pdf {
namespace {

// The errors the layer can run into with its own use of the library; others are
// reported by code alone.
std::string_view ErrorName(unsigned long error) {
  switch (error) {
    case HPDF_FAILD_TO_ALLOC_MEM:
      return "out of memory";
    case HPDF_INVALID_PNG_IMAGE:
      return "invalid png image";
    case HPDF_LIBPNG_ERROR:
      return "png decoding failed";
    case HPDF_UNSUPPORTED_FUNC:
      return "unsupported image format";
    case HPDF_INVALID_IMAGE:
      return "invalid image";
    case HPDF_STREAM_EOF:
      return "truncated data";
    case HPDF_PAGE_INVALID_FONT_SIZE:
      return "invalid font size";
    case HPDF_PAGE_INVALID_SIZE:
      return "invalid page size";
    case HPDF_PAGE_OUT_OF_RANGE:
    case HPDF_REAL_OUT_OF_RANGE:
      return "value out of range";
    case HPDF_STRING_OUT_OF_RANGE:
      return "text too long";
    case HPDF_ZLIB_ERROR:
      return "compression failed";
    default:
      return "";
  }
}

}  // namespace

std::string DescribeHpdfError(unsigned long error, unsigned long detail) {
  const std::string_view name = ErrorName(error);
  std::string message = fmt::format("pdf writer error 0x{:04X}", error);
  if (!name.empty()) message += fmt::format(" ({})", name);
  if (detail != 0) message += fmt::format(", detail {}", detail);
  return message;
}

}  // namespace pdf
