// One grid page rendered to PDF bytes: the calibration page (14,300 blocks, the
// heaviest grid document) as a print request renders it and from ready blocks,
// and an empty page (the writer's fixed cost).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/log.hpp"
#include "printer/config.hpp"
#include "templates/calibration.hpp"
#include "templates/grid_renderer.hpp"
#include "templates/render.hpp"

#include "render_loop.hpp"

namespace {

void RenderOnePage(benchmark::State& state, const templates::Blocks& blocks,
                   const printer::PrinterConfig& config) {
  bench::MeasureRendering(state, [&] { return templates::RenderBlocksPDF(blocks, config); });
}

// The whole of a calibrate request's rendering, its log line included.
void BM_RenderPDFCalibrate(benchmark::State& state) {
  if (base::Error error = base::SetLogFile("/dev/null", false)) {
    state.SkipWithError(error.message().c_str());
    return;
  }
  const printer::PrinterConfig config = printer::FixedPageConfig();
  const json::Value data = json::Value::object();
  bench::MeasureRendering(state, [&] { return templates::RenderPDF("calibrate", data, config); });
}
BENCHMARK(BM_RenderPDFCalibrate)->Unit(benchmark::kMillisecond);

void BM_CalibrationPage(benchmark::State& state) {
  const printer::PrinterConfig config = printer::FixedPageConfig();
  RenderOnePage(state, templates::CalibrationBlocks(config), config);
}
BENCHMARK(BM_CalibrationPage)->Unit(benchmark::kMillisecond);

void BM_EmptyPage(benchmark::State& state) { RenderOnePage(state, {}, printer::FixedPageConfig()); }
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMillisecond);

void BM_CalibrationBlocks(benchmark::State& state) {
  const printer::PrinterConfig config = printer::FixedPageConfig();
  for (auto _ : state) benchmark::DoNotOptimize(templates::CalibrationBlocks(config));
}
BENCHMARK(BM_CalibrationBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
