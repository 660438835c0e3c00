#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "json/parse.hpp"
#include "templates/common/value.hpp"

namespace common::testing {

// A number as a request carries it (always a float).
inline Value Num(double x) { return Value(x); }

// A whole number as the program passes it.
inline Value Int(int64_t n) { return Value(n); }

inline Value Text(std::string_view s) { return Value(std::string(s)); }

inline Value Null() { return Value(nullptr); }

// Decodes request data the way the print endpoint does.
inline Value Data(std::string_view json_text) {
  auto doc = json::Parse(json_text);
  EXPECT_TRUE(doc.ok()) << json_text;
  return doc.ok() ? doc.value().value : Value::object();
}

// How a test value reads in a failure message.
inline std::string Show(const Value& v) {
  if (IsAbsent(v)) return "absent";
  return v.dump(-1, ' ', false, Value::error_handler_t::replace) +
         (v.is_number_float() ? " (float)" : "");
}

}  // namespace common::testing
