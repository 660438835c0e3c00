#include "templates/cvencida/pagare_pdf.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/parse.hpp"
#include "templates/cvencida/pagare_data.hpp"
#include "templates/cvencida/pagare_texts.hpp"
#include "templates/testing/pdf_tools.hpp"
#include "templates/testing/png_image.hpp"

namespace cvencida {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr double kLetterWidth = 612;
constexpr double kTextLeft = 36 + 2.835;  // left margin plus the cell margin
constexpr double kTolerance = 0.3;

printer::PrinterConfig Config(std::string paper = "Letter") {
  printer::PrinterConfig config = printer::FixedPageConfig();
  config.paper_size = paper;
  return config;
}

json::Value Parse(std::string_view text) {
  base::Result<json::Document> doc = json::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().message();
  return doc.ok() ? doc.value().value : json::Value::object();
}

// The data member of a request body in examples/.
json::Value Example(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str())["data"];
}

std::string Render(const json::Value& data, const printer::PrinterConfig& config = Config()) {
  base::Result<std::string> pdf = RenderPagarePDF(data, config);
  EXPECT_TRUE(pdf.ok()) << pdf.error().message();
  return pdf.ok() ? pdf.value() : std::string();
}

// Text with every run of white space made one blank, so that phrases match
// across the line breaks of a justified paragraph.
std::string Flatten(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

int Count(std::string_view text, std::string_view needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

json::Value WithGuarantors(int count) {
  json::Value data = Example("pagare.json");
  json::Value avales = json::Value::array();
  for (int i = 0; i < count; ++i)
    avales.push_back(Example("pagare_avales.json")["avalDireccion"][i % 2]);
  data["avalDireccion"] = avales;
  return data;
}

struct NumberCase {
  std::string data;
  std::string number;
};

class QrCodeTest : public testing::TestWithParam<NumberCase> {};

TEST_P(QrCodeTest, ReadsBackAsTheNoteNumberPrintedInTheHeader) {
  std::string pdf = Render(Parse(GetParam().data));
  EXPECT_THAT(pdftools::DecodeQrCodes(pdf, "pdf"), ElementsAre(GetParam().number));
  std::string text = pdftools::PdfText(pdf);
  EXPECT_THAT(text, HasSubstr("Pagaré N° " + GetParam().number + "\n"));
  EXPECT_THAT(text, HasSubstr("\nN° " + GetParam().number + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Numbers, QrCodeTest,
                         testing::Values(NumberCase{R"({"numeroOperacion": 12345})", "12345"},
                                         NumberCase{R"({"numero_operacion": "A-77"})", "A-77"},
                                         NumberCase{R"({"numeroOperacion": " ",
                                                        "numero_operacion": "0098765432"})",
                                                    "0098765432"}));

TEST(RenderPagarePdfTest, NoQrCodeWithoutANumber) {
  for (std::string_view data :
       {R"({})", R"({"numeroOperacion": "  ", "numero_operacion": null})"}) {
    std::string pdf = Render(Parse(data));
    EXPECT_THAT(pdftools::DecodeQrCodes(pdf, "pdf"), IsEmpty()) << data;
    EXPECT_EQ(pdftools::ImageCount(pdf), 1) << "only the logo; data " << data;
    std::string text = pdftools::PdfText(pdf);
    EXPECT_THAT(text, HasSubstr("Pagaré N°\n"));
    EXPECT_THAT(text, HasSubstr("\nN°\n"));
  }
  EXPECT_EQ(pdftools::ImageCount(Render(Parse(R"({"numeroOperacion": "1"})"))), 2);
}

// Bounding box of the dark (or coloured) pixels of a page image inside a region.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
Box InkInside(const pdftools::Png& page, int x0, int y0, int x1, int y1) {
  Box box;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if ((page.Pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) continue;
      box = Box{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
  }
  return box;
}

TEST(RenderPagarePdfTest, LogoTopLeftAndQrCodeTopRight) {
  // At 72 dpi one pixel is one point.
  pdftools::Png page =
      pdftools::ReadPngFile(pdftools::RasterisePage(Render(Example("pagare.json")), 72));
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page.width(), 612);
  Box logo = InkInside(page, 0, 0, 306, 124);
  EXPECT_GE(logo.x0, 36);
  EXPECT_LE(logo.x1, 36 + 140);
  EXPECT_GE(logo.y0, 36);
  EXPECT_LE(logo.y1, 36 + 42);
  EXPECT_GT(logo.x1 - logo.x0, 120);  // the drawing spans the logo's width
  // The QR code's dark modules sit inside its 80-point square, which ends on the
  // right margin; the quiet zone keeps them off the square's edges.
  Box qr = InkInside(page, 306, 0, 612, 124);
  EXPECT_GT(qr.x0, 496);
  EXPECT_LT(qr.x1, 576);
  EXPECT_GT(qr.y0, 36);
  EXPECT_LT(qr.y1, 116);
  EXPECT_GT(qr.x1 - qr.x0, 50);
}

TEST(RenderPagarePdfTest, HeaderLinesAlignAndTheClausesStartBelowThem) {
  for (const auto& [paper, width] : {std::pair{"Letter", 612.0}, std::pair{"a4", 595.276}}) {
    std::vector<pdftools::Line> lines =
        pdftools::GroupLines(pdftools::PdfWords(Render(Example("pagare.json"), Config(paper))));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "Pagaré N° 12345");
    EXPECT_NEAR(lines[0].x_max, width - kTextLeft, kTolerance) << paper;
    EXPECT_EQ(lines[1].text, "PAGARÉ EN CUOTAS");
    EXPECT_NEAR((lines[1].x_min + lines[1].x_max) / 2, width / 2, kTolerance) << paper;
    EXPECT_EQ(lines[2].text, "N° 12345");
    EXPECT_NEAR(lines[2].x_min, kTextLeft, kTolerance) << paper;
    EXPECT_EQ(lines[3].text, "Banco Ostrel");
    EXPECT_NEAR(lines[3].x_min, kTextLeft, kTolerance) << paper;
    EXPECT_THAT(lines[4].text, testing::StartsWith("Debo (debemos)"));
    // The first clause's line box starts at 204 points: its 10-point text sits
    // inside the 14-point line.
    EXPECT_GT(lines[4].y_max, 204 + 7);
    EXPECT_LT(lines[4].y_max, 204 + 14);
  }
}

TEST(RenderPagarePdfTest, PrintsEveryClauseInOrderThenTheNotaryAndTaxNote) {
  json::Value data = Example("pagare_avales.json");
  std::string text = Flatten(pdftools::PdfText(Render(data)));
  PagareData p = ReadPagareData(data);
  std::vector<std::string> expected = ClausulasPagare(p);
  expected.push_back(LineaFirmaNotario() + " Notario");
  for (const Aval& aval : p.avales) {
    expected.push_back("AVAL");
    for (const std::string& line : ParrafosAval(p, aval)) expected.push_back(line);
    expected.push_back(LineaFirmaNotario() + " Notario");
  }
  expected.push_back(std::string(kNotaImpuesto));
  size_t at = 0;
  for (const std::string& line : expected) {
    size_t found = text.find(Flatten(line), at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line;
    at = found + 1;
  }
}

TEST(RenderPagarePdfTest, DateInWordsOnceAfterTheClausesAndOncePerNotaryBlock) {
  const std::string fecha = "En SANTIAGO a 5 DE MARZO DE 2024\n";
  EXPECT_EQ(Count(pdftools::PdfText(Render(Example("pagare.json"))), fecha), 2);
  EXPECT_EQ(Count(pdftools::PdfText(Render(Example("pagare_avales.json"))), fecha), 4);
  EXPECT_EQ(Count(pdftools::PdfText(Render(WithGuarantors(3))), fecha), 5);
}

TEST(RenderPagarePdfTest, UnreadableDateIsPrintedAsReceived) {
  std::string text = pdftools::PdfText(Render(Parse(R"({"fechaSis": "mañana"})")));
  EXPECT_EQ(Count(text, "En SANTIAGO a mañana\n"), 2);
}

TEST(RenderPagarePdfTest, MissingPlanPrintsZeroInFiguresAndWords) {
  std::string text = Flatten(pdftools::PdfText(Render(Parse(R"({"numeroOperacion": "9"})"))));
  EXPECT_THAT(text, HasSubstr("la suma de 0 (cero, moneda corriente) cantidad"));
  EXPECT_THAT(text, Not(HasSubstr("tasa de interés")));
  EXPECT_THAT(text, Not(HasSubstr("cuotas mensuales")));
}

TEST(RenderPagarePdfTest, AccentedLettersOfTheFixedTextsExtractAsThemselves) {
  std::string text = Flatten(pdftools::PdfText(Render(Example("pagare_avales.json"))));
  for (std::string_view word : {"Pagaré N° 0098765432",
                                "PAGARÉ EN CUOTAS",
                                "N° 0098765432",
                                "préstamo",
                                "institución",
                                "interés",
                                "calculará aplicará y liquidará",
                                "días",
                                "amortización",
                                "día hábil",
                                "inhábil",
                                "automáticamente",
                                "artículo 9°",
                                "serán",
                                "demás",
                                "jurisdicción",
                                "Razón Social",
                                "Autorizo la firma de don (ña):",
                                "Cédula Nacional de Identidad N°:",
                                "Tesorería según",
                                "artículo 15 N° 2.",
                                "COMERCIAL LA PEÑA",
                                "JOSÉ IGNACIO MUÑOZ PÉREZ",
                                "Villa Olímpica",
                                "Población Los Aromos"}) {
    EXPECT_THAT(text, HasSubstr(std::string(word)));
  }
  EXPECT_THAT(text, Not(HasSubstr("Ã")));  // no UTF-8 bytes drawn as code-page letters
}

TEST(RenderPagarePdfTest, JustifiedLinesReachTheRightMarginButNotParagraphEnds) {
  std::vector<pdftools::Line> lines =
      pdftools::GroupLines(pdftools::PdfWords(Render(Example("pagare_avales.json"))));
  const double right = kLetterWidth - kTextLeft;
  int stretched = 0, endings = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const pdftools::Line& line = lines[i];
    if (lines[i + 1].page != line.page || line.text.starts_with("____")) continue;
    double below = lines[i + 1].y_max - line.y_max;
    double above = line.y_max - lines[i - 1].y_max;
    if (std::abs(below - 14) < 0.01) {
      // Another line of the same paragraph follows: this one is stretched.
      EXPECT_NEAR(line.x_min, kTextLeft, kTolerance) << line.text;
      EXPECT_NEAR(line.x_max, right, kTolerance) << line.text;
      ++stretched;
    } else if (std::abs(above - 14) < 0.01 && std::abs(below - 18) < 0.01) {
      // The last line of a paragraph of several keeps its natural width.
      EXPECT_NEAR(line.x_min, kTextLeft, kTolerance) << line.text;
      EXPECT_LT(line.x_max, right - 5) << line.text;
      ++endings;
    }
  }
  EXPECT_GE(stretched, 8);
  EXPECT_GE(endings, 4);
}

TEST(RenderPagarePdfTest, LongGuarantorListContinuesAtTheTopOfANewPage) {
  std::string pdf = Render(WithGuarantors(6));
  int pages = pdftools::PageCount(pdf);
  ASSERT_GE(pages, 2);
  std::vector<pdftools::Word> words = pdftools::PdfWords(pdf);
  for (int page = 1; page <= pages; ++page) {
    double top = 1e9, bottom = 0;
    for (const pdftools::Word& w : words) {
      if (w.page != page) continue;
      top = std::min(top, w.y_min);
      bottom = std::max(bottom, w.y_max);
    }
    EXPECT_LE(bottom, 792 - 36) << "page " << page;
    if (page > 1) {
      EXPECT_GE(top, 36) << "page " << page;
      EXPECT_LT(top, 36 + 8) << "page " << page;
    }
  }
  EXPECT_THAT(pdftools::PdfText(pdf), HasSubstr("Tesorería"));
  EXPECT_EQ(pdftools::ImageCount(pdf), 2);  // logo and code on the first page only
  EXPECT_EQ(Count(pdftools::PdfText(pdf), "\nAVAL\n"), 6);
}

TEST(RenderPagarePdfTest, WriterErrorsAreReturnedWithoutBytes) {
  base::Result<std::string> pdf = RenderPagarePDF(Example("pagare.json"), Config("Tabloide"));
  ASSERT_FALSE(pdf.ok());
  EXPECT_THAT(pdf.error().message(), HasSubstr("unknown page size Tabloide"));
}

TEST(RenderPagarePdfTest, NeverFailsOnMalformedData) {
  for (std::string_view data :
       {R"({})", R"({"detallePlan": "x", "cliente": [], "representante": 5, "avalDireccion": 3})",
        R"({"avalDireccion": [1, "dos", null, [], {"aval": 1, "direccion": true}]})"}) {
    base::Result<std::string> pdf = RenderPagarePDF(Parse(data), Config());
    ASSERT_TRUE(pdf.ok()) << data;
    EXPECT_TRUE(pdf.value().starts_with("%PDF-")) << data;
  }
}

TEST(RenderPagarePdfTest, NotesRenderedSideBySideMatchOneRenderedAlone) {
  const json::Value data = Example("pagare_avales.json");
  const std::string alone = Render(data);
  ASSERT_FALSE(alone.empty());
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&data, &result] {
      base::Result<std::string> pdf = RenderPagarePDF(data, Config());
      if (pdf.ok()) result = pdf.value();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& result : results) EXPECT_TRUE(result == alone);
}

}  // namespace
}  // namespace cvencida
