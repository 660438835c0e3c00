#pragma once

// What the fuzz targets share: a check that stops the run when a promise that
// holds for any input is broken, so that the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

inline void Require(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace fuzzing
