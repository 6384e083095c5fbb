// Numbers as text: the shortest text that reads back the same, and a reader that takes one
// whole number only (as the scene files and the editor's commands need).
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {

TEST(NumberText, ShortestTextsReadBackTheSameNumber) {
  EXPECT_EQ(shortest_text(0.8f), "0.8");
  EXPECT_EQ(shortest_text(-2.5f), "-2.5");
  EXPECT_EQ(shortest_scientific(6.0798006), "6.0798006e+00");
  EXPECT_EQ(shortest_scientific(1e-5), "1e-05");
  for (float f : {0.1f, 1.0f / 3.0f, 123456.79f, 3.4e38f, 1e-38f})
    EXPECT_EQ(std::strtof(shortest_text(f).c_str(), nullptr), f) << shortest_text(f);
  for (double d : {0.1, 1.0 / 3.0, 6.02214076e23, -4.9e-324})
    EXPECT_EQ(std::strtod(shortest_scientific(d).c_str(), nullptr), d) << shortest_scientific(d);
}

TEST(NumberText, OnlyOneWholeNumberIsRead) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5f},   {"-2", true, -2.0f}, {"1e3", true, 1000.0f}, {"", false, 0},
      {"+1", false, 0},      {" 1", false, 0},    {"1 ", false, 0},       {"1s", false, 0},
      {"0x10", false, 0},    {"-", false, 0},     {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float out = 7;
    EXPECT_EQ(parse_float(c.text, out), c.ok);
    EXPECT_EQ(out, c.ok ? c.value : 7.0f) << "a refused text leaves the number as it was";
  }
}

}  // namespace engine
