#pragma once

#include <string>

#include "json/parse.hpp"

namespace common {

// A value of the request data (numbers are floats), a whole number or float the
// program passes itself, or *absent*: nothing at a path. Absent behaves like null.
using Value = json::Value;

// The absent value, and the test for it.
const Value& Absent();
bool IsAbsent(const Value& v);

// The default text form: texts unchanged, whole numbers in decimal, floats as the
// shortest decimal that reads back the same (plain for exponents -4..5, else
// exponent form like 1e+06; "NaN", "+Inf", "-Inf" for the values no request
// holds), true/false, "<nil>" for null and absent, JSON text for lists and objects.
std::string DefaultText(const Value& v);

}  // namespace common
