/*
 * Feeds scenario lines to the tokenizer and compares the arguments or the error it gives, then
 * checks that an argument put through quote_if_needed comes back from tokenize unchanged.
 */
#include "app/scenario/tokenizer.h"

#include <gtest/gtest.h>

namespace app::scenario {
namespace {

struct Case {
  const char* line;
  std::vector<std::string> args;
  // Null means the line must split without error; when set, args is not compared. Columns count
  // from 1 and point at the backslash: in a "b\n" c it is the fifth character.
  const char* error = nullptr;  // a part of the error the line gives
};

TEST(Tokenizer, SplitsBlanksAndQuotes) {
  const Case cases[] = {
      {"frames 10", {"frames", "10"}},
      {"  \tframes\t 10  \r", {"frames", "10"}},
      {"", {}},
      {"expect-text Text@Title \"Vehicle 0\"", {"expect-text", "Text@Title", "Vehicle 0"}},
      {R"(expect-log "say \"hi\" \\ bye")", {"expect-log", R"(say "hi" \ bye)"}},
      {R"(expect-text T "")", {"expect-text", "T", ""}},
      {R"("Text@Vehicle 0".text)", {"Text@Vehicle 0.text"}},
      {R"(Text@"Vehicle 0".text)", {"Text@Vehicle 0.text"}},
      {R"(a\b)", {R"(a\b)"}},  // a backslash outside quotes is plain
      {R"(expect-text T "open)", {}, "unclosed quote"},
      {R"(expect-text T "ends with \")", {}, "unclosed quote"},
      // Only \" and \\ are escapes: another is refused where it stands, not taken as text.
      {R"(expect-log "a\q")", {}, "column 14: unknown escape '\\q'"},
      {R"(a "b\n" c)", {}, "column 5: unknown escape '\\n'"},
      {R"(x "\\" "\t")", {}, "column 9: unknown escape '\\t'"},
  };
  for (const Case& c : cases) {
    Tokens t = tokenize(c.line);
    if (c.error) {
      EXPECT_NE(t.error.find(c.error), std::string::npos) << c.line << "\n  gave: " << t.error;
    } else {
      EXPECT_EQ(t.error, "") << c.line;
      EXPECT_EQ(t.args, c.args) << c.line;
    }
  }
}

TEST(Tokenizer, QuotingRoundTrips) {
  // The empty string is the edge case: left unquoted it would vanish, leaving one argument instead
  // of two. The size is asserted first so that args[1] exists.
  for (std::string arg : {"plain", "two words", "say \"hi\"", "back\\slash", ""}) {
    Tokens t = tokenize("cmd " + quote_if_needed(arg));
    ASSERT_EQ(t.args.size(), 2u) << arg;
    EXPECT_EQ(t.args[1], arg);
  }
}

}  // namespace
}  // namespace app::scenario
