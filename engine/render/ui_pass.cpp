// The screen canvases over a view: images (colour, sprite, horizontal / vertical / radial fill)
// and texts, in the UI module's layout and draw order, batched while the texture stays the same.
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"
#include "engine/ui/ui_layout.h"

namespace engine {
namespace {

// One rectangle to draw, in pixels with y pointing up. The defaults cover the whole texture and
// the whole element, unfilled and unrotated.
struct UiQuad {
  Rect rect;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  Color color;
  float mode = 0;  // see kUiFragment
  float fill = 1;
  // The part of the element's rectangle this quad covers, for the radial fill.
  float l0 = 0, m0 = 0, l1 = 1, m1 = 1;
  float rotation = 0;  // degrees counter-clockwise about `pivot`
  Vec2 pivot;
};

// One corner of a quad as the UI shader takes it: window position, texture coordinates and the
// place inside the element's rectangle (for the radial fill).
struct UiVertex {
  float x, y, u, t, l, m;
};

UiVertex mix(const UiVertex& a, const UiVertex& b, float k) {
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.u + (b.u - a.u) * k,
          a.t + (b.t - a.t) * k, a.l + (b.l - a.l) * k, a.m + (b.m - a.m) * k};
}

// Cuts a convex polygon to the side of one edge of the clip rectangle where `inside` holds;
// `cross` gives the fraction along a->b at which the edge is met.
template <class Inside, class Cross>
std::vector<UiVertex> cut(const std::vector<UiVertex>& poly, Inside inside, Cross cross) {
  std::vector<UiVertex> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const UiVertex& a = poly[i];
    const UiVertex& b = poly[(i + 1) % poly.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(mix(a, b, cross(a, b)));
  }
  return out;
}

// Adds the quad's triangles; returns how many vertices were added (none when the clip
// rectangle leaves nothing of it).
int put_quad(std::vector<float>& v, const UiQuad& q, const std::optional<Rect>& clip) {
  const float x0 = q.rect.x, y0 = q.rect.y, x1 = q.rect.x + q.rect.width,
              y1 = q.rect.y + q.rect.height;
  const float c = std::cos(q.rotation * kDeg2Rad), s = std::sin(q.rotation * kDeg2Rad);
  auto corner = [&](float x, float y, float u, float t, float lx, float ly) {
    if (q.rotation != 0.0f) {
      const float dx = x - q.pivot.x, dy = y - q.pivot.y;
      x = q.pivot.x + dx * c - dy * s;
      y = q.pivot.y + dx * s + dy * c;
    }
    return UiVertex{x, y, u, t, lx, ly};
  };
  const UiVertex corners[4] = {corner(x0, y0, q.u0, q.v0, q.l0, q.m0),
                                corner(x1, y0, q.u1, q.v0, q.l1, q.m0),
                                corner(x1, y1, q.u1, q.v1, q.l1, q.m1),
                                corner(x0, y1, q.u0, q.v1, q.l0, q.m1)};
  auto put = [&](const UiVertex& p) {
    v.insert(v.end(), {p.x, p.y, p.u, p.t, q.color.r, q.color.g, q.color.b, q.color.a, q.mode,
                       q.fill, p.l, p.m});
  };
  if (!clip) {
    for (int i : {0, 1, 2, 0, 2, 3}) put(corners[i]);
    return 6;
  }
  const float cx0 = clip->x, cy0 = clip->y, cx1 = clip->x + clip->width,
              cy1 = clip->y + clip->height;
  std::vector<UiVertex> poly(corners, corners + 4);
  poly = cut(poly, [&](const UiVertex& p) { return p.x >= cx0; },
             [&](const UiVertex& a, const UiVertex& b) { return (cx0 - a.x) / (b.x - a.x); });
  poly = cut(poly, [&](const UiVertex& p) { return p.x <= cx1; },
             [&](const UiVertex& a, const UiVertex& b) { return (cx1 - a.x) / (b.x - a.x); });
  poly = cut(poly, [&](const UiVertex& p) { return p.y >= cy0; },
             [&](const UiVertex& a, const UiVertex& b) { return (cy0 - a.y) / (b.y - a.y); });
  poly = cut(poly, [&](const UiVertex& p) { return p.y <= cy1; },
             [&](const UiVertex& a, const UiVertex& b) { return (cy1 - a.y) / (b.y - a.y); });
  if (poly.size() < 3) return 0;
  // A fan from the first corner: what the clip left of the quad is still convex.
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    put(poly[0]);
    put(poly[i]);
    put(poly[i + 1]);
  }
  return static_cast<int>(3 * (poly.size() - 2));
}

}  // namespace

void Renderer::Impl::draw_ui(int w, int h) {
  PrepareTimer timer(r.stats_.prepare_ms);
  const Vec2 window(static_cast<float>(w), static_cast<float>(h));
  std::vector<UiElement> elements = layout_canvases(canvases, r.runtime_, window);
  if (elements.empty()) return;
  if (!font_tried) {
    font_tried = true;
    try {
      font.load(FontAtlas::default_font_path());
      font_texture = rd::upload_alpha_texture(font.width(), font.height(), font.pixels().data());
    } catch (const std::exception& e) {
      report(std::string("UI text cannot be drawn: ") + e.what());
    }
  }

  struct Run {
    GLuint texture;
    int first, count;  // vertices
  };
  std::vector<Run> runs;
  ui_vertices.clear();
  const std::optional<Rect>* clip = nullptr;  // the element being drawn's
  auto add = [&](const UiQuad& q, GLuint tex) {
    int first = static_cast<int>(ui_vertices.size() / 12);
    const int count = put_quad(ui_vertices, q, *clip);
    if (count == 0) return;
    if (!runs.empty() && runs.back().texture == tex)
      runs.back().count += count;
    else
      runs.push_back({tex, first, count});
  };
  // Flat colour comes from the font atlas's solid strip, so it batches with the text.
  const GLuint flat_tex = font_texture ? font_texture->id : white->id;
  const float flat_mode = font_texture ? 2.0f : 0.0f;

  for (const UiElement& e : elements) {
    if (!e.drawn()) continue;
    clip = &e.clip;
    if (auto* img = dynamic_cast<Image*>(e.graphic)) {
      UiQuad q;
      q.rect = e.rect;
      q.rotation = e.rotation;
      q.pivot = e.pivot;
      q.color = img->color;
      GLuint tex = flat_tex;
      q.mode = flat_mode;
      if (img->sprite) {
        const rd::GpuTexture* t = texture(img->sprite);
        tex = t->id;
        q.mode = 0;
      } else if (font_texture) {
        q.u0 = q.u1 = font.solid_u();
        q.v0 = q.v1 = font.solid_v();
      }
      float amount = clamp01(img->fill_amount);
      switch (img->fill_method) {
        case FillMethod::None:
          break;
        case FillMethod::Horizontal:  // from the left edge
          q.rect.width *= amount;
          q.u1 = q.u0 + (q.u1 - q.u0) * amount;
          q.l1 = amount;
          break;
        case FillMethod::Vertical:  // from the bottom edge
          q.rect.height *= amount;
          q.v1 = q.v0 + (q.v1 - q.v0) * amount;
          q.m1 = amount;
          break;
        case FillMethod::Radial360:
          q.mode += 1.0f;
          q.fill = amount;
          break;
      }
      if (q.rect.width > 0 && q.rect.height > 0 &&
          (img->fill_method == FillMethod::None || amount > 0))
        add(q, tex);
    } else if (auto* text = dynamic_cast<Text*>(e.graphic)) {
      if (!font_texture || text->text().empty()) continue;
      for (const GlyphQuad& g :
           layout_text(font, text->text(), static_cast<float>(text->font_size) * e.scale, e.rect,
                       text->alignment)) {
        UiQuad q;
        q.rect = g.rect;
        q.u0 = g.u0, q.v0 = g.v0, q.u1 = g.u1, q.v1 = g.v1;
        q.rotation = e.rotation;
        q.pivot = e.pivot;
        q.color = text->color;
        q.mode = 2;
        add(q, font_texture->id);
      }
    }
  }
  timer.stop();
  if (runs.empty()) return;

  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  ui.use();
  glUniform2f(ui.uniform("u_screen"), static_cast<float>(w), static_cast<float>(h));
  glUniform1i(ui.uniform("u_texture"), 0);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices.size() * sizeof(float)),
               ui_vertices.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  for (const Run& run : runs) {
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawArrays(GL_TRIANGLES, run.first, run.count);
    ++r.stats_.draw_calls;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

}  // namespace engine
