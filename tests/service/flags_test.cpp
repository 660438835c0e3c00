#include "service/flags.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace service {
namespace {

struct Parsed {
  FlagSet::Outcome outcome;
  std::string addr;
  std::string log;
  std::vector<std::string> rest;
  std::string output;
};

Parsed ParseArgs(const std::vector<std::string>& args) {
  FlagSet flags("prog");
  const std::string* addr = flags.String("addr", ":18080", "listen address");
  const std::string* log = flags.String("log-file", "zefran.log", "path to log file");
  std::ostringstream out;
  FlagSet::Outcome outcome = flags.Parse(args, out);
  return {outcome, *addr, *log, flags.Args(), out.str()};
}

TEST(FlagSetTest, AcceptsEveryOptionForm) {
  struct Case {
    std::vector<std::string> args;
    std::string addr;
    std::string log;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{}, ":18080", "zefran.log", {}},
      {{"-addr", "1.2.3.4:80"}, "1.2.3.4:80", "zefran.log", {}},
      {{"-addr=1.2.3.4:80"}, "1.2.3.4:80", "zefran.log", {}},
      {{"--addr", "x"}, "x", "zefran.log", {}},
      {{"--addr=x"}, "x", "zefran.log", {}},
      {{"-addr=a=b"}, "a=b", "zefran.log", {}},
      {{"-log-file="}, ":18080", "", {}},
      {{"-log-file", ""}, ":18080", "", {}},
      // A value is taken as it comes, even when it looks like an option.
      {{"-addr", "-log-file"}, "-log-file", "zefran.log", {}},
      {{"-addr", "a", "-addr", "b"}, "b", "zefran.log", {}},
      {{"-addr", "a", "--", "-log-file", "x"}, "a", "zefran.log", {"-log-file", "x"}},
      {{"rest", "-addr", "a"}, ":18080", "zefran.log", {"rest", "-addr", "a"}},
      {{"-", "-addr", "a"}, ":18080", "zefran.log", {"-", "-addr", "a"}},
  };
  for (const Case& c : cases) {
    Parsed parsed = ParseArgs(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(parsed.outcome, FlagSet::Outcome::kParsed);
    EXPECT_EQ(parsed.addr, c.addr);
    EXPECT_EQ(parsed.log, c.log);
    EXPECT_EQ(parsed.rest, c.rest);
    EXPECT_EQ(parsed.output, "");
  }
}

TEST(FlagSetTest, MalformedCommandLinesPrintTheErrorThenTheUsage) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-addr"}, "flag needs an argument: -addr"},
      {{"-log-file", "x", "--addr"}, "flag needs an argument: -addr"},
      {{"---addr"}, "bad flag syntax: ---addr"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const auto& c : cases) {
    Parsed parsed = ParseArgs(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(parsed.outcome, FlagSet::Outcome::kError);
    EXPECT_EQ(parsed.output,
              c.error + "\nUsage of prog:\n" +
                  "  -addr string\n    \tlisten address (default \":18080\")\n" +
                  "  -log-file string\n    \tpath to log file (default \"zefran.log\")\n");
  }
}

TEST(FlagSetTest, HelpRequestsPrintOnlyTheUsage) {
  for (const std::string arg : {"-h", "-help", "--help", "--h", "-h=1"}) {
    Parsed parsed = ParseArgs({"-addr", "x", arg, "-nope"});
    EXPECT_EQ(parsed.outcome, FlagSet::Outcome::kHelp) << arg;
    EXPECT_EQ(parsed.output.rfind("Usage of prog:\n  -addr string\n", 0), 0u) << parsed.output;
  }
}

TEST(FlagSetTest, UsageOmitsEmptyDefaultsAndIndentsLongHelp) {
  FlagSet flags("prog");
  flags.String("b", "", "second\nline");
  flags.String("a", "say \"hi\"", "first");
  EXPECT_EQ(flags.Usage(),
            "Usage of prog:\n"
            "  -a string\n    \tfirst (default \"say \\\"hi\\\"\")\n"
            "  -b string\n    \tsecond\n    \tline\n");
}

}  // namespace
}  // namespace service
