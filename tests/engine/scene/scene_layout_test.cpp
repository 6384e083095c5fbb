// Scene files written back in their own layout: numbers as the shortest text that reads back,
// laid out as the generators' JSON writer lays them out, and values kept as the file wrote them
// where they read back the same.
#include "engine/scene/scene_layout.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

std::string text_of(const OrderedJson& v) {
  std::string t = scene_text(v);
  return t.substr(0, t.size() - 1);  // without the closing newline
}

TEST(SceneText, NumbersAreTheShortestTextThatReadsBackLaidOutAsTheGeneratorsWriteThem) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0.8, "0.8"},          {1.0, "1.0"},
      {-0.0, "-0.0"},        {6.0798006, "6.0798006"},  // not 6.0798006000000004
      {0.0001, "0.0001"},    {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},   {123456789.0, "123456789.0"},
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"},
      {-250.05253, "-250.05253"}, {2.5e20, "2.5e+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(OrderedJson(c.value)), c.text) << c.value;
  // A float is written as the float's shortest text, not the double nearest to it.
  EXPECT_EQ(text_of(OrderedJson::parse(float_json(0.8f).dump())), "0.8");
  EXPECT_EQ(text_of(OrderedJson(float_json(0.1f).get<double>())), "0.1");
  EXPECT_EQ(text_of(OrderedJson(float_json(1.0f / 3).get<double>())), "0.33333334");
}

TEST(SceneText, LayoutIsOneSpaceAnIndentWithAsciiEscapes) {
  OrderedJson doc = OrderedJson::parse(R"({"b": [1, {"x": "été"}], "a": {}, "c": []})");
  EXPECT_EQ(scene_text(doc),
            "{\n \"b\": [\n  1,\n  {\n   \"x\": \"\\u00e9t\\u00e9\"\n  }\n ],\n \"a\": {},\n"
            " \"c\": []\n}\n");
}

TEST(EulerText, TheFewestDecimalsThatMakeTheSameRotationInTheNearestTurn) {
  EXPECT_EQ(euler_json(normalize(Quat::euler(0, 90, 0))), Json::array({0.0, 90.0, 0.0}));
  EXPECT_EQ(euler_json(normalize(Quat::euler(38, 60, 0))), Json::array({38.0, 60.0, 0.0}));
  // -90 and 270 are the same turn: the one nearer the file's old value is written.
  Quat q = normalize(Quat::euler(0, -90, 0));
  EXPECT_EQ(euler_json(q, Json::array({0, -80, 0})), Json::array({0.0, -90.0, 0.0}));
  // Exactly the same rotation beats the nearer turn: -177.71085 does not make this one.
  Quat r = normalize(Quat::euler(0, 182.28915f, 0));
  EXPECT_EQ(euler_json(r, Json::array({0, -170, 0}))[1].get<double>(), 182.28915);
}

}  // namespace
}  // namespace engine
