#pragma once

#include <string>
#include <string_view>

namespace cvencida {

// The date in capitals for the promissory note: "5 DE MARZO DE 2024". A date that
// cannot be read comes back as common::FormatDateSlash gave it (the trimmed input
// when it could not read it either). Never fails.
std::string FechaPalabra(std::string_view fecha);

}  // namespace cvencida
