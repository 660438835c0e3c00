// quorvel-render TEMPLATE DATA.json OUT.pdf
//
// Renders one document the way the print endpoint does, with the fixed page
// configuration, and writes the PDF to OUT.pdf. "-" reads the data from standard
// input or writes the PDF to standard output. Log lines go to standard error.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/error.hpp"
#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/render.hpp"

namespace {

constexpr const char* kUsage =
    "usage: quorvel-render TEMPLATE DATA.json OUT.pdf  (- for stdin/stdout)";

base::Result<std::string> ReadInput(const std::string& path) {
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), {});
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error::Make("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return base::Error::Make("cannot read " + path);
  return text.str();
}

base::Result<json::Value> ReadData(const std::string& path) {
  base::Result<std::string> text = ReadInput(path);
  if (!text.ok()) return text.error();
  base::Result<json::Document> doc = json::Parse(text.value());
  if (!doc.ok()) return doc.error().Wrap("invalid json in " + path);
  json::Value data = std::move(doc).value().value;
  if (data.is_null()) return json::Value::object();
  if (!data.is_object()) return base::Error::Make(path + " must hold a JSON object");
  return data;
}

base::Error WriteOutput(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? base::Error() : base::Error::Make("cannot write to standard output");
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? base::Error() : base::Error::Make("cannot write " + path);
}

int Fail(const base::Error& error) {
  std::cerr << "quorvel-render: " << error.message() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << kUsage << "\n";
    return 1;
  }
  const std::string template_name = argv[1];
  base::Result<json::Value> data = ReadData(argv[2]);
  if (!data.ok()) return Fail(data.error());

  base::Result<std::string> pdf =
      templates::RenderPDF(template_name, data.value(), printer::FixedPageConfig());
  if (!pdf.ok()) return Fail(pdf.error().Wrap("cannot render " + template_name));
  if (base::Error error = WriteOutput(argv[3], pdf.value())) return Fail(error);
  return 0;
}
