// Text layout in a rectangle: alignment, line breaks and word wrapping, and UTF-8 decoding.
#include "engine/render/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine {
namespace {

// Checks text layout by measuring the box around the glyph quads that layout_text returns, then
// font loading and UTF-8 decoding on their own. The layout tests share one atlas, loaded once
// before the first of them and deleted after the last, so they must not change it. The font file
// test builds its own atlas for each damaged file, and the decoding test needs none.
class FontLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font = new FontAtlas;
    font->load(FontAtlas::default_font_path());
  }
  static void TearDownTestSuite() { delete font; }
  static FontAtlas* font;

  static Rect bounds(const std::vector<GlyphQuad>& q) {
    // The box starts inside out, so the first quad replaces all four limits. With no quads it
    // stays that way and the width comes out negative, so check for an empty layout before
    // measuring.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const GlyphQuad& g : q) {
      x0 = std::min(x0, g.rect.x), y0 = std::min(y0, g.rect.y);
      x1 = std::max(x1, g.rect.x + g.rect.width), y1 = std::max(y1, g.rect.y + g.rect.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};
FontAtlas* FontLayout::font = nullptr;

TEST_F(FontLayout, AlignmentPlacesTheTextInsideItsRectangle) {
  const Rect box{100, 100, 400, 200};
  struct Case {
    TextAlign align;
    int col, row;  // 0 left/upper, 1 centre, 2 right/lower
  };
  for (Case c : {Case{TextAlign::UpperLeft, 0, 0}, Case{TextAlign::MiddleCenter, 1, 1},
                 Case{TextAlign::LowerRight, 2, 2}, Case{TextAlign::UpperRight, 2, 0},
                 Case{TextAlign::LowerLeft, 0, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    Rect b = bounds(layout_text(*font, "Cash 200", 32, box, c.align));
    EXPECT_GE(b.x, box.x - 1);
    EXPECT_LE(b.x + b.width, box.x + box.width + 1);
    EXPECT_GE(b.y, box.y - 10);
    EXPECT_LE(b.y + b.height, box.y + box.height + 1);
    float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    // The expected centre uses the measured width, so no glyph sizes are written here. For a text
    // 120 wide in this box (x from 100 to 500) it is 160, 300 or 440.
    float want_x = c.col == 0   ? box.x + b.width / 2
                   : c.col == 1 ? box.x + box.width / 2
                                : box.x + box.width - b.width / 2;
    EXPECT_NEAR(cx, want_x, 6);
    // y grows upward: the box runs from 100 to 300, so upper text has its centre above 250 and
    // lower text below 150.
    if (c.row == 0) EXPECT_GT(cy, box.y + box.height * 0.75f);
    if (c.row == 1) EXPECT_NEAR(cy, box.y + box.height / 2, 12);
    if (c.row == 2) EXPECT_LT(cy, box.y + box.height * 0.25f);
  }
}

TEST_F(FontLayout, LongTextsWrapAtWordsAndNewlinesBreakLines) {
  const Rect narrow{0, 0, 160, 400};  // wider than any one word
  Rect one = bounds(layout_text(*font, "Level", 24, narrow, TextAlign::UpperLeft));
  Rect wrapped =
      bounds(layout_text(*font, "Level Completed Well Done", 24, narrow, TextAlign::UpperLeft));
  EXPECT_LE(wrapped.width, 161);
  EXPECT_GT(wrapped.height, 2.5f * one.height);
  // At 1000 wide nothing needs wrapping, so only the newline can make the second line.
  Rect two = bounds(layout_text(*font, "A\nB", 24, {0, 0, 1000, 400}, TextAlign::UpperLeft));
  EXPECT_GT(
      two.height,
      1.5f * bounds(layout_text(*font, "A", 24, {0, 0, 1000, 400}, TextAlign::UpperLeft)).height);
  // Twice the size, twice the width.
  Rect small = bounds(layout_text(*font, "200", 20, {0, 0, 1000, 400}, TextAlign::UpperLeft));
  Rect big = bounds(layout_text(*font, "200", 40, {0, 0, 1000, 400}, TextAlign::UpperLeft));
  EXPECT_NEAR(big.width, 2 * small.width, 2);
  EXPECT_TRUE(layout_text(*font, "", 20, narrow, TextAlign::UpperLeft).empty());
}

// A font file that is missing or damaged is refused with its name, before the TrueType reader
// (which trusts the offsets inside the file) reads past its end.
TEST(FontFiles, AMissingOrDamagedFontIsRefusedNamingTheFile) {
  std::ifstream real_in(FontAtlas::default_font_path(), std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(real_in)), std::istreambuf_iterator<char>());
  // The damaged files below are cut from this font; if it were missing or tiny, the cuts would not
  // damage it in the intended places.
  ASSERT_GT(real.size(), 100000u);
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("pillion-fonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;  // "" with write false: no file at all
    bool write;
  };
  // Each cut ends in a different part of the file. A TrueType file opens with a 12-byte header and
  // 16-byte table records, so 12 bytes leave no record and 100 bytes leave five and a half. With
  // one byte missing the table list is whole, and only the end of the data is short.
  const Case cases[] = {
      {"missing.ttf", "", false},
      {"empty.ttf", "", true},
      {"text.ttf", "not a font at all, only some text in a file", true},
      {"header_only.ttf", real.substr(0, 12), true},
      {"cut_in_the_table_list.ttf", real.substr(0, 100), true},
      {"cut_in_half.ttf", real.substr(0, real.size() / 2), true},
      {"cut_short_by_one_byte.ttf", real.substr(0, real.size() - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / c.name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // load opens the file.
    if (c.write) std::ofstream(file, std::ios::binary) << c.bytes;
    FontAtlas font;
    try {
      font.load(file);
      // Unlike FAIL, this does not return, so the other cases still run and the directory is still
      // removed.
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(Utf8, DecodesAndReplacesBrokenSequences) {
  // Sequences of one, two and three bytes: C3 A9 gives 3 * 64 + 0x29 = 0xE9.
  EXPECT_EQ(decode_utf8("A\xC3\xA9\xE2\x82\xAC"), (std::vector<uint32_t>{'A', 0xE9, 0x20AC}));
  EXPECT_EQ(decode_utf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
  // FF can never start a sequence. It costs one replacement character and decoding resumes at the
  // very next byte, so the Z survives.
  EXPECT_EQ(decode_utf8("\xFFZ"), (std::vector<uint32_t>{0xFFFD, 'Z'}));
}

}  // namespace
}  // namespace engine
