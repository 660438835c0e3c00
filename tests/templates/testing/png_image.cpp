#include "templates/testing/png_image.hpp"

#include <fstream>
#include <sstream>

namespace pdftools {

Png ReadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Png(bytes.str());
}

}  // namespace pdftools
