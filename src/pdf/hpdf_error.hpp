#pragma once

#include <string>

namespace pdf {

// A readable message for one of libharu's error and detail codes.
std::string DescribeHpdfError(unsigned long error, unsigned long detail);

}  // namespace pdf
