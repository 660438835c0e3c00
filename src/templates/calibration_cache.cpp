#include "templates/calibration_cache.hpp"

#include <array>
#include <cstdint>
#include <mutex>

#include "templates/calibration.hpp"

namespace templates {
namespace {

// The fields of a configuration that the marks depend on.
using PageKey = std::array<int64_t, 6>;

PageKey KeyOf(const printer::PrinterConfig& config) {
  return {config.grid_cols,  config.grid_rows,    config.margin_left,
          config.margin_top, config.margin_right, config.margin_bottom};
}

struct Cache {
  std::mutex mutex;
  PageKey key{};
  std::shared_ptr<const Blocks> blocks;
};

}  // namespace

std::shared_ptr<const Blocks> SharedCalibrationBlocks(const printer::PrinterConfig& config) {
  static Cache* cache = new Cache();  // never destroyed: jobs may still run at exit
  const PageKey key = KeyOf(config);
  std::lock_guard lock(cache->mutex);
  if (!cache->blocks || cache->key != key) {
    cache->blocks = std::make_shared<const Blocks>(CalibrationBlocks(config));
    cache->key = key;
  }
  return cache->blocks;
}

}  // namespace templates
