#include "templates/render.hpp"

#include <memory>

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "templates/grid_renderer.hpp"
#include "templates/registry.hpp"

namespace templates {

base::Result<std::string> RenderPDF(const std::string& name, const json::Value& data,
                                    const printer::PrinterConfig& config) {
  const TemplateEntry* entry = FindTemplate(base::ToLower(name));
  if (!entry) return base::Error::Make("unknown template");
  if (entry->pdf) return entry->pdf(data, config);

  const std::shared_ptr<const Blocks> blocks =
      entry->fixed_grid ? entry->fixed_grid(config)
                        : std::make_shared<const Blocks>(entry->grid(data, config));
  base::Logf("render pdf template={} blocks={} paper={} grid={}x{}", name, blocks->size(),
             config.paper_size, config.grid_cols, config.grid_rows);
  return RenderBlocksPDF(*blocks, config);
}

}  // namespace templates
