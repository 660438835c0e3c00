// The promissory note with two guarantors (two pages), whole and step by step:
// reading the data, the QR code, the logo's rasterisation (done once per process
// by the note itself) and the page layout with the PDF writer.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/cvencida/logo.hpp"
#include "templates/cvencida/pagare_data.hpp"
#include "templates/cvencida/pagare_pdf.hpp"
#include "templates/cvencida/qr_png.hpp"
#include "templates/cvencida/svg_png.hpp"

#include "render_loop.hpp"

namespace {

// The data member of examples/pagare_avales.json.
json::Value TwoGuarantors() {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/pagare_avales.json");
  std::ostringstream text;
  text << in.rdbuf();
  base::Result<json::Document> doc = json::Parse(text.str());
  return doc.ok() ? doc.value().value["data"] : json::Value::object();
}

void BM_PagareTwoGuarantors(benchmark::State& state) {
  const json::Value data = TwoGuarantors();
  const printer::PrinterConfig config = printer::FixedPageConfig();
  cvencida::LogoPNG();  // the one-time rasterisation stays out of the loop
  bench::MeasureRendering(state, [&] { return cvencida::RenderPagarePDF(data, config); });
}
BENCHMARK(BM_PagareTwoGuarantors)->Unit(benchmark::kMillisecond);

void BM_PagareReadData(benchmark::State& state) {
  const json::Value data = TwoGuarantors();
  for (auto _ : state) benchmark::DoNotOptimize(cvencida::ReadPagareData(data));
}
BENCHMARK(BM_PagareReadData)->Unit(benchmark::kMicrosecond);

void BM_PagareQrCode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cvencida::QrCodePNG("0098765432", 128));
}
BENCHMARK(BM_PagareQrCode)->Unit(benchmark::kMicrosecond);

void BM_PagareLogoRasterise(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(cvencida::RenderSVGToPNG(cvencida::LogoSVG(), 200, 60));
  }
}
BENCHMARK(BM_PagareLogoRasterise)->Unit(benchmark::kMicrosecond);

}  // namespace
