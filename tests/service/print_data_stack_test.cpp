// Hostile print bodies, nested as deep as a body may be and far deeper, taken
// through decoding, the data accessors and rendering on a thread whose stack is
// 256 KiB: a walk over the data that recursed without bound would overflow it.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "service/print_request.hpp"
#include "templates/common/data_view.hpp"
#include "templates/render.hpp"

namespace service {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;

// Runs `work` on a new thread with a stack of kSmallStack bytes and waits for it.
// False when no such thread could be made.
bool RunOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kSmallStack);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* job) -> void* {
        (*static_cast<const std::function<void()>*>(job))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attributes);
  if (created != 0) return false;
  return pthread_join(thread, nullptr) == 0;
}

// `levels` objects, each the only member of the one around it: {"a":{"a":{}}}.
std::string NestedObjects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  text.append(levels - 1, '}');
  return text;
}

// `levels` lists, each the only item of the one around it: [[[]]].
std::string NestedLists(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// A generic print whose series and amount are `series` and `amount`, three levels
// down: the body, its data and data.printData.
std::string GenericBody(const std::string& series, const std::string& amount) {
  return R"({"template":"generic","data":{"printData":{"serie":)" + series + R"(,"monto":)" +
         amount + "}}}";
}

constexpr std::size_t kAboveTheData = 3;

TEST(PrintDataStack, DataNestedToTheLimitIsReadAndRenderedOnASmallStack) {
  const std::size_t levels = json::kMaxNesting - kAboveTheData;
  const std::string series = NestedObjects(levels);
  const std::string body = GenericBody(series, NestedLists(levels));
  bool decoded = false;
  std::string series_text;
  bool rendered = false;

  ASSERT_TRUE(RunOnSmallStack([&] {
    base::Result<PrintJobRequest> request = DecodePrintJobRequest(body);
    decoded = request.ok();
    if (!decoded) return;
    series_text = common::DataView(request.value().data).TextAt("printData.serie");
    rendered = templates::RenderPDF(request.value().template_name, request.value().data,
                                    printer::FixedPageConfig("as_pdf"))
                   .ok();
  }));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(series_text, series);
  EXPECT_TRUE(rendered);
}

TEST(PrintDataStack, DeeperBodiesAreInvalidOnASmallStack) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"one level too deep", GenericBody(NestedObjects(json::kMaxNesting - 2), "1")},
      {"lists one level too deep", GenericBody("1", NestedLists(json::kMaxNesting - 2))},
      {"9,000 objects", GenericBody(NestedObjects(9000), "1")},
      {"200,000 lists", GenericBody("1", NestedLists(200000))},
      {"openings only", std::string(500000, '[')},
  };
  for (const Case& c : cases) {
    std::string error;
    bool decoded = true;
    ASSERT_TRUE(RunOnSmallStack([&] {
      base::Result<PrintJobRequest> request = DecodePrintJobRequest(c.body);
      decoded = request.ok();
      if (!decoded) error = request.error().message();
    })) << c.name;
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_EQ(error, "nesting deeper than 64 levels") << c.name;
  }
}

}  // namespace
}  // namespace service
