/*
 * Paints a map of the level seen from above: paint_map sizes the picture to the shapes' extent,
 * fills in the background, sorts the shapes and draws their triangles in that order, so a later
 * one covers an earlier one. Columns follow world x and rows world z, with row 0 at the lowest z.
 * place and colour_at use the same origin and scale to find a world point in the picture.
 */
#include "game/level/map_picture.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
using engine::Color;
using engine::Vec2;

constexpr float kKerbHigh = 0.6f;   // m: a slab up to this high is pavement, above it a wall
constexpr float kPassUnder = 2.5f;  // m: a shape whose bottom is this high is passed under

// Twice the signed area of triangle a, b, p; the sign tells on which side of the line a-b the
// point p lies. For (0,0), (4,0), (0,3) it is 4 * 3 - 0 = 12.
float edge(Vec2 a, Vec2 b, Vec2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void fill_triangle(MapPicture& pic, Vec2 a, Vec2 b, Vec2 c, const unsigned char rgba[4]) {
  // In pixel units.
  auto px = [&](Vec2 w) {
    return Vec2{(w.x - pic.origin.x) / pic.metres_per_pixel,
                (w.y - pic.origin.y) / pic.metres_per_pixel};
  };
  a = px(a), b = px(b), c = px(c);
  const float area = edge(a, b, c);
  if (std::fabs(area) < 1e-6f) return;  // an upright face seen edge-on
  // The triangle's box is cut to the picture, which keeps the pixel writes below inside the
  // buffer.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(pic.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(pic.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  // Triangles may come in either winding; multiplying by the area's sign makes the inside positive
  // for both.
  const float sign = area > 0 ? 1.0f : -1.0f;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const Vec2 p{x + 0.5f, y + 0.5f};
      if (edge(a, b, p) * sign < 0 || edge(b, c, p) * sign < 0 || edge(c, a, p) * sign < 0)
        continue;
      unsigned char* out = &(*pic.rgba)[(static_cast<size_t>(y) * pic.width + x) * 4];
      std::copy(rgba, rgba + 4, out);
    }
  }
}

unsigned char byte(float v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

std::optional<MapGround> ground_of_solid(float bottom, float top) {
  // The bottom is tested first, so a deck starting at 3 m is left out whatever its top, while a
  // slab from -0.2 to 0.15 m goes on to become pavement.
  if (bottom >= kPassUnder) return std::nullopt;
  if (top <= 0.05f) return MapGround::Road;
  if (top <= kKerbHigh) return MapGround::Pavement;
  return MapGround::Building;
}

Color map_colour(std::optional<MapGround> ground) {
  if (!ground) return {0.11f, 0.12f, 0.15f, 1};
  switch (*ground) {
    case MapGround::Road: return {0.80f, 0.81f, 0.84f, 1};
    case MapGround::Pavement: return {0.50f, 0.52f, 0.55f, 1};
    case MapGround::Building: return {0.24f, 0.26f, 0.30f, 1};
    case MapGround::Water: return {0.22f, 0.47f, 0.78f, 1};
    case MapGround::Hazard: return {0.96f, 0.45f, 0.08f, 1};
  }
  return {1, 0, 1, 1};
}

Vec2 MapPicture::place(engine::Vec3 world) const {
  if (empty()) return {};
  return {(world.x - origin.x) / (width * metres_per_pixel),
          (world.z - origin.y) / (height * metres_per_pixel)};
}

Color MapPicture::colour_at(engine::Vec3 world) const {
  const Vec2 p = place(world);
  const int x = static_cast<int>(std::floor(p.x * width));
  const int y = static_cast<int>(std::floor(p.y * height));
  // Off the map the answer has alpha 0, which no pixel from paint_map has, as it writes 255
  // throughout.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const unsigned char* c = &(*rgba)[(static_cast<size_t>(y) * width + x) * 4];
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

MapPicture paint_map(std::vector<MapShape> shapes, float metres_per_pixel, int max_side) {
  MapPicture pic;
  float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f;
  for (const MapShape& s : shapes)
    for (Vec2 p : s.triangles) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      z0 = std::min(z0, p.y), z1 = std::max(z1, p.y);
    }
  // With no points the bounds are still inverted and the picture comes back unpainted; the negated
  // test also refuses a NaN scale.
  if (x0 > x1 || z0 > z1 || max_side < 1 || !(metres_per_pixel > 0)) return pic;
  const float span = std::max(x1 - x0, z1 - z0);
  // The scale is coarsened when the longer side would not fit: 2000 m at 0.5 m per pixel with
  // max_side 1000 becomes 2 m per pixel.
  pic.metres_per_pixel = std::max(metres_per_pixel, span / static_cast<float>(max_side));
  pic.origin = {x0, z0};
  pic.width = std::clamp(static_cast<int>(std::ceil((x1 - x0) / pic.metres_per_pixel)), 1, max_side);
  pic.height = std::clamp(static_cast<int>(std::ceil((z1 - z0) / pic.metres_per_pixel)), 1, max_side);
  pic.rgba = std::make_shared<std::vector<unsigned char>>(
      static_cast<size_t>(pic.width) * pic.height * 4, 0);
  const Color none = map_colour(std::nullopt);
  const unsigned char back[4] = {byte(none.r), byte(none.g), byte(none.b), 255};
  for (size_t i = 0; i < pic.rgba->size(); i += 4) std::copy(back, back + 4, &(*pic.rgba)[i]);

  // Lower first; hazards over everything, so a roadworks zone always shows.
  std::stable_sort(shapes.begin(), shapes.end(), [](const MapShape& a, const MapShape& b) {
    const bool ha = a.ground == MapGround::Hazard, hb = b.ground == MapGround::Hazard;
    // When just one of the two is a hazard, a goes first exactly if b is that one. Shapes with
    // equal tops keep their given order.
    if (ha != hb) return hb;
    return a.top < b.top;
  });
  for (const MapShape& s : shapes) {
    const Color c = map_colour(s.ground);
    const unsigned char rgba[4] = {byte(c.r), byte(c.g), byte(c.b), 255};
    for (size_t i = 0; i + 2 < s.triangles.size(); i += 3)
      fill_triangle(pic, s.triangles[i], s.triangles[i + 1], s.triangles[i + 2], rgba);
  }
  return pic;
}

}  // namespace game
