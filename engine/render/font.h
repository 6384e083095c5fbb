#pragma once
// UI text: a font baked once into a one-channel atlas (stb_truetype), and the layout of a text
// into glyph quads inside a rectangle with the Text component's alignment, wrapping words that
// do not fit its width. The atlas also holds a solid strip, so flat-coloured images batch with
// text in one draw call.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/ui.h"

namespace engine {

class FontAtlas {
 public:
  struct Glyph {
    float x0, y0, x1, y1;  // quad relative to the pen on the baseline, y down, in baked pixels
    float u0, v0, u1, v1;
    float advance;
  };

  // Bakes the font at an em size of bake_px; throws std::runtime_error naming the file.
  void load(const std::filesystem::path& ttf, float bake_px = 48.0f);
  // The font the game uses: DejaVu Sans from the system, else assets/fonts/DejaVuSans.ttf.
  static std::filesystem::path default_font_path();

  bool loaded() const { return !pixels_.empty(); }
  const Glyph* glyph(uint32_t codepoint) const;  // '?' for unknown ones
  float bake_px() const { return bake_px_; }
  float ascent() const { return ascent_; }    // baked pixels above the baseline
  float descent() const { return descent_; }  // negative
  float line_height() const { return ascent_ - descent_ + line_gap_; }
  // Texture coordinates of a texel that is fully covered (flat colour quads).
  float solid_u() const { return solid_u_; }
  float solid_v() const { return solid_v_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<unsigned char>& pixels() const { return pixels_; }

 private:
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<unsigned char> pixels_;
  int width_ = 0, height_ = 0;
  float bake_px_ = 0, ascent_ = 0, descent_ = 0, line_gap_ = 0;
  float solid_u_ = 0, solid_v_ = 0;
};

struct GlyphQuad {
  Rect rect;  // window pixels, origin bottom-left
  float u0, v0, u1, v1;
};

// Lays a UTF-8 text out in rect at font_px pixels per em. Lines break at '\n' and between
// words that would overflow the width.
std::vector<GlyphQuad> layout_text(const FontAtlas& font, std::string_view utf8, float font_px,
                                   const Rect& rect, TextAlign align);

// The code points of a UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> decode_utf8(std::string_view text);

}  // namespace engine
