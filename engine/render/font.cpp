/*
 * Bakes a fixed set of characters from one TrueType font into a one-channel picture, then turns
 * UTF-8 text into textured rectangles that point into it. load() fills the glyph table and metrics
 * in pixels at the baked size, and layout_text() scales those by the ratio of wanted to baked
 * size, so one bake serves every text size. Text goes from bytes to code points, then to line
 * ranges, then to quads. load() has to run first: without pixels the layout returns no quads.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/render/font_file_check.h"
#include "engine/scene/assets.h"

namespace engine {
namespace {

struct Range {
  // A range covers first to first + count - 1: {32, 95} is 32...126 and {160, 96} is 160...255.
  uint32_t first, count;
};
// Latin-1 plus the punctuation and currency signs a game's texts use.
constexpr Range kRanges[] = {{32, 95},    {160, 96},   {0x2013, 2}, {0x2018, 2}, {0x201C, 2},
                             {0x2022, 1}, {0x2026, 1}, {0x20AC, 1}, {0x20B9, 1}, {0xFFFD, 1}};

}  // namespace

// The fallback path is not tested for existence here; load() reports a file it cannot open.
std::filesystem::path FontAtlas::default_font_path() {
  std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (std::filesystem::exists(system)) return system;
  return Assets::global().resolve("fonts/DejaVuSans.ttf");
}

void FontAtlas::load(const std::filesystem::path& ttf, float bake_px) {
  std::ifstream in(ttf, std::ios::binary);
  if (!in) throw std::runtime_error("font file not found: " + ttf.string());
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Has to come before any stb_truetype call, since that library follows the file's own offsets
  // without knowing the buffer's size.
  if (std::string why = check_truetype(data); !why.empty())
    throw std::runtime_error("damaged font file " + ttf.string() + ": " + why);
  stbtt_fontinfo info;
  // Index 0 picks the same font of a collection that check_truetype examined. info keeps pointing
  // into data, which must therefore live until the metrics are read below.
  if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    throw std::runtime_error("not a TrueType font: " + ttf.string());

  width_ = 1024;
  height_ = 1024;
  const int solid_rows = 4;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  stbtt_pack_context pack;
  // Glyphs are packed above the last rows, which stay solid for flat-coloured quads.
  if (!stbtt_PackBegin(&pack, pixels_.data(), width_, height_ - solid_rows, width_, 2, nullptr))
    throw std::runtime_error("font atlas could not be made");
  // No oversampling: one atlas texel stands for one pixel at the baked size.
  stbtt_PackSetOversampling(&pack, 1, 1);
  glyphs_.clear();
  // A failed range is only noted here, so that the packer is closed before the exception leaves.
  bool all_fit = true;
  for (const Range& r : kRanges) {
    std::vector<stbtt_packedchar> chars(r.count);
    // STBTT_POINT_SIZE makes bake_px the em size instead of the ascent-to-descent height, in step
    // with the em scale used for the line metrics below.
    if (!stbtt_PackFontRange(&pack, data.data(), 0, STBTT_POINT_SIZE(bake_px),
                             static_cast<int>(r.first), static_cast<int>(r.count), chars.data()))
      all_fit = false;
    for (uint32_t i = 0; i < r.count; ++i) {
      const stbtt_packedchar& c = chars[i];
      // Both conditions are needed: a space has an empty box too, but its advance must be kept to
      // move the pen.
      if (c.x1 <= c.x0 && c.xadvance == 0) continue;  // not in the font
      Glyph g;
      g.x0 = c.xoff, g.y0 = c.yoff, g.x1 = c.xoff2, g.y1 = c.yoff2;
      // Divided by the full atlas height, not the packed height, because the texture includes the
      // solid rows.
      g.u0 = static_cast<float>(c.x0) / width_, g.v0 = static_cast<float>(c.y0) / height_;
      g.u1 = static_cast<float>(c.x1) / width_, g.v1 = static_cast<float>(c.y1) / height_;
      g.advance = c.xadvance;
      glyphs_[r.first + i] = g;
    }
  }
  stbtt_PackEnd(&pack);
  if (!all_fit) throw std::runtime_error("font atlas too small for " + ttf.string());
  for (int y = height_ - solid_rows; y < height_; ++y)
    for (int x = 0; x < width_; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = 255;
  solid_u_ = 0.5f;
  // The middle of the solid strip: (1024 - 2) / 1024, the border between rows 1021 and 1022.
  // Linear filtering there blends only texels of value 255.
  solid_v_ = (static_cast<float>(height_) - solid_rows / 2.0f) / height_;

  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // The metrics come in font units. With 2048 units per em and bake_px 48 the scale is 0.0234, so
  // an ascent of 1900 becomes about 44.5 pixels.
  float s = stbtt_ScaleForMappingEmToPixels(&info, bake_px);
  ascent_ = ascent * s, descent_ = descent * s, line_gap_ = gap * s;
  bake_px_ = bake_px;
}

// Null only when the atlas lacks '?' as well, so callers must test the result. The pointer is into
// glyphs_ and ends with the next load().
const FontAtlas::Glyph* FontAtlas::glyph(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> decode_utf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A
    // continuation byte (10...) in lead position gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. E2
    // 82 AC starts as 2, becomes 0x82, then 0x20AC.
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips just the lead byte, so a valid character behind it survives: C3 41 gives U+FFFD and
      // then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::vector<GlyphQuad> layout_text(const FontAtlas& font, std::string_view utf8, float font_px,
                                   const Rect& rect, TextAlign align) {
  std::vector<GlyphQuad> quads;
  if (!font.loaded() || font_px <= 0 || utf8.empty()) return quads;
  const float s = font_px / font.bake_px();
  auto advance = [&](uint32_t cp) {
    const FontAtlas::Glyph* g = font.glyph(cp);
    return g ? g->advance * s : 0.0f;
  };

  // Break into lines: at '\n', and before a word that would pass the right edge.
  std::vector<uint32_t> cps = decode_utf8(utf8);
  std::vector<std::pair<size_t, size_t>> lines;  // [begin, end) into cps
  // npos means the current line has no space to break at yet.
  size_t line_start = 0, last_space = std::string::npos;
  float width = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '\n') {
      lines.push_back({line_start, i});
      line_start = i + 1, last_space = std::string::npos, width = 0;
      continue;
    }
    // Noted before the width test, so a space that itself overflows can be the break.
    if (cps[i] == ' ') last_space = i;
    width += advance(cps[i]);
    // A word wider than the rectangle has no earlier space and runs over the edge unbroken; a
    // space at the very start of a line is no break either, as it would leave an empty line.
    if (width > rect.width && last_space != std::string::npos && last_space > line_start) {
      lines.push_back({line_start, last_space});
      line_start = last_space + 1, last_space = std::string::npos, width = 0;
      // The characters after the break move to the new line, so their width is summed again. With
      // 10 pixels per character and a width of 40, "ab cd" overflows at 'd': the first line is
      // "ab", and the new width is 20.
      for (size_t k = line_start; k <= i; ++k) width += advance(cps[k]);
    }
  }
  // Also runs for an empty remainder, so a text ending in '\n' gets a last blank line that counts
  // in the height.
  lines.push_back({line_start, cps.size()});

  const float line_h = font.line_height() * s;
  const float total_h = line_h * static_cast<float>(lines.size());
  // The alignment is read as a 3 by 3 grid, row by row: value 5 is column 2, row 1, so right and
  // middle.
  int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;  // row 0 = upper
  // y grows upward and top is the block's upper edge. For row 1, a height of 100 and 40 of text
  // give rect.y + 70, leaving 30 above and below.
  float top = row == 0   ? rect.y + rect.height
              : row == 1 ? rect.y + (rect.height + total_h) * 0.5f
                         : rect.y + total_h;
  for (size_t li = 0; li < lines.size(); ++li) {
    auto [b, e] = lines[li];
    float line_w = 0;
    for (size_t i = b; i < e; ++i) line_w += advance(cps[i]);
    float pen = col == 0   ? rect.x
                : col == 1 ? rect.x + (rect.width - line_w) * 0.5f
                           : rect.x + rect.width - line_w;
    float baseline = top - font.ascent() * s - line_h * static_cast<float>(li);
    for (size_t i = b; i < e; ++i) {
      const FontAtlas::Glyph* g = font.glyph(cps[i]);
      if (!g) continue;
      if (g->x1 > g->x0) {
        GlyphQuad q;
        // Glyph boxes have y down and the window has y up, so the box's lower edge y1 becomes the
        // rectangle's origin.
        q.rect = {pen + g->x0 * s, baseline - g->y1 * s, (g->x1 - g->x0) * s, (g->y1 - g->y0) * s};
        q.u0 = g->u0, q.v0 = g->v1, q.u1 = g->u1, q.v1 = g->v0;  // v0 at the quad's bottom
        quads.push_back(q);
      }
      pen += g->advance * s;
    }
  }
  return quads;
}

}  // namespace engine
