#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "base/error.hpp"

namespace bench {

// Calls `render` (which returns base::Result<std::string>, the PDF bytes) once per
// iteration and reports the size of the last PDF as the counter "bytes". A render
// that fails ends the benchmark with its error.
template <typename Render>
void MeasureRendering(benchmark::State& state, Render&& render) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::Result<std::string> pdf = render();
    if (!pdf.ok()) {
      state.SkipWithError(pdf.error().message().c_str());
      return;
    }
    bytes = pdf.value().size();
    benchmark::DoNotOptimize(pdf.value().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace bench
