#pragma once
// The corner map's picture of a level, painted from the level's own geometry seen from above:
// each shape's footprint in the colour of what it is (road, pavement, building, water, a
// hazard), lower shapes first so that what stands on the ground covers it — a block's
// pavement slab over the road-coloured ground, its buildings over the slab, a bridge's deck
// over the river.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace game {

enum class MapGround { Road, Pavement, Building, Water, Hazard };

struct MapShape {
  MapGround ground = MapGround::Road;
  float top = 0;                          // metres: lower shapes are painted first
  std::vector<engine::Vec2> triangles;    // (x, z) of each triangle's corners, three a triangle
};

// What a solid static shape is on the map, from its bottom and top heights (metres): the
// ground and the roads at street level, a pavement slab a kerb high, a building or wall where
// it stands taller; nothing for a roof or a beam that a vehicle passes under (a tunnel).
std::optional<MapGround> ground_of_solid(float bottom, float top);

struct MapPicture {
  int width = 0, height = 0;      // pixels
  float metres_per_pixel = 1;
  engine::Vec2 origin;            // world (x, z) of the picture's bottom-left corner
  // Rows bottom (south) first, x growing east; shared with the texture that shows it.
  std::shared_ptr<std::vector<unsigned char>> rgba;

  bool empty() const { return width == 0 || height == 0; }
  // Where a world point lies in the picture, 0...1 across and up (outside it beyond).
  engine::Vec2 place(engine::Vec3 world) const;
  engine::Color colour_at(engine::Vec3 world) const;  // for tests
};

// The colour of each kind of ground, and of the picture where nothing is.
engine::Color map_colour(std::optional<MapGround> ground);

// Paints the shapes into a picture that covers them all, at `metres_per_pixel` or coarser so
// that neither side passes `max_side` pixels. Empty without shapes.
MapPicture paint_map(std::vector<MapShape> shapes, float metres_per_pixel, int max_side);

}  // namespace game
