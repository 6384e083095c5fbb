// Laying out canvases and finding what a pointer reaches.
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"

namespace engine {

namespace {

// Maps a node's local (reference-pixel) coordinates to window pixels: scale, then offset.
struct Mapping {
  // Each axis maps as p * s + t; the defaults leave a point where it is.
  float sx = 1, sy = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
  Rect apply(const Rect& r) const {
    // Both corners are mapped because a negative scale swaps them. With sx = -1, x 10 and width 20
    // map to -10 and -30, giving x -30 and width 20.
    Vec2 a = apply(Vec2{r.x, r.y});
    Vec2 b = apply(Vec2{r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }
  // This mapping after scaling about a local point by (kx, ky).
  Mapping scaled_about(Vec2 c, float kx, float ky) const {
    // p -> c + (p - c) * k, then this mapping.
    Mapping m;
    m.sx = sx * kx;
    m.sy = sy * ky;
    // Keeps c at the same window point. With sx 2, tx 0, c.x 100 and kx 0.5, the new scale is 1
    // and the offset 100, so c still maps to 200.
    m.tx = sx * (c.x - c.x * kx) + tx;
    m.ty = sy * (c.y - c.y * ky) + ty;
    return m;
  }
};

Rect canvas_local_rect(const Canvas& canvas, Vec2 window) {
  const float s = canvas_scale(canvas, window);
  // canvas_scale returns a value above zero, so the division holds. A 2400x1080 window with a
  // reference height of 720 has s = 1.5 and a local size of 1600x720.
  return {0, 0, window.x / s, window.y / s};
}

// A node's rectangle in its own local units, and the mapping its children use.
struct Placed {
  Rect local;
  Mapping mapping;
};

Placed place(const GameObject& obj, const Rect& parent_local, const Mapping& parent_map) {
  // Without a RectTransform the object passes on its parent's rectangle and mapping, and its own
  // local_scale is not used.
  Placed p{parent_local, parent_map};
  if (const auto* rt = obj.get_component<RectTransform>()) {
    p.local = rt->rect_in(parent_local);
    const Vec3 k = obj.transform().local_scale();
    if (k.x != 1.0f || k.y != 1.0f) {
      // Scaling happens about the pivot, as a designer expects of a "pop" animation.
      const Vec2 c{p.local.x + p.local.width * rt->pivot.x,
                   p.local.y + p.local.height * rt->pivot.y};
      // Only the mapping takes the scale. p.local stays unscaled, so children are still laid out
      // in reference units.
      p.mapping = parent_map.scaled_about(c, k.x, k.y);
    }
  }
  return p;
}

void add_subtree(GameObject& obj, const Placed& placed, Canvas* canvas, int depth, int parent,
                 const std::optional<Rect>& clip, std::vector<UiElement>& out) {
  UiElement e;
  e.object = &obj;
  e.rect_transform = obj.get_component<RectTransform>();
  e.canvas = canvas;
  e.graphic = obj.get_component<Graphic>();
  e.button = obj.get_component<Button>();
  e.slider = obj.get_component<Slider>();
  e.rect = placed.mapping.apply(placed.local);
  // The vertical scale alone is used, without its sign, so a flipped element still has a positive
  // font scale.
  e.scale = std::fabs(placed.mapping.sy);
  if (e.rect_transform) {
    e.pivot = {e.rect.x + e.rect.width * e.rect_transform->pivot.x,
               e.rect.y + e.rect.height * e.rect_transform->pivot.y};
    const Quat q = obj.transform().local_rotation();
    if (q.z != 0.0f) e.rotation = q.euler_angles().z;
  }
  e.depth = depth;
  e.parent = parent;
  e.clip = clip;
  std::optional<Rect> child_clip = clip;
  // e.clip is already set, so the mask cuts the children and not its own element. Nested masks
  // narrow the clip further.
  if (const auto* mask = obj.get_component<RectMask>(); mask && mask->enabled())
    child_clip = clip ? overlap(*clip, e.rect) : e.rect;
  // The position this element is about to take, handed to the children as their parent. An index
  // stays valid when the vector grows, where a pointer would not.
  const int index = static_cast<int>(out.size());
  out.push_back(e);
  for (Transform* child : obj.transform().children()) {
    GameObject& c = child->game_object();
    // Skipping a child drops its whole subtree. active_self is enough, as layout_canvas has
    // checked everything above.
    if (!c.active_self() || c.destroyed()) continue;
    add_subtree(c, place(c, placed.local, placed.mapping), canvas, depth + 1, index, child_clip,
                out);
  }
}

bool has_canvas_above(const GameObject& obj) {
  // Starts at the parent so a canvas does not count itself. A disabled canvas above counts as
  // well.
  for (const Transform* t = obj.transform().parent(); t; t = t->parent())
    if (t->game_object().get_component<Canvas>()) return true;
  return false;
}

// Position in the scene tree, compared to order canvases of equal sort_order.
std::vector<int> hierarchy_key(const Runtime& runtime, const GameObject& obj) {
  std::vector<int> key;
  const Transform* t = &obj.transform();
  // Collected from the object upward and reversed below: child 2 of child 0 of root 1 becomes {1,
  // 0, 2}, which compares in tree order.
  for (; t->parent(); t = t->parent()) key.push_back(t->sibling_index());
  const auto& roots = runtime.roots();
  auto it = std::find(roots.begin(), roots.end(), &t->game_object());
  // A root that is not in the list gets the index roots.size() and sorts after the others.
  key.push_back(static_cast<int>(it - roots.begin()));
  std::reverse(key.begin(), key.end());
  return key;
}

bool is_target(const UiElement& e) {
  // When there is a Graphic it alone decides, even on a button: turning off raycast_target makes
  // the button itself no target.
  if (e.graphic) return e.graphic->enabled() && e.graphic->raycast_target;
  return e.button || e.slider;
}

// The control at or above an element, walking up the element list.
UiPointerTarget control_of(const std::vector<UiElement>& elements, int index) {
  UiPointerTarget t;
  t.element = index;
  // A parent is listed before its children, so i falls on each step and the walk ends at -1.
  for (int i = index; i >= 0; i = elements[static_cast<size_t>(i)].parent) {
    const UiElement& e = elements[static_cast<size_t>(i)];
    if (e.button || e.slider) {
      t.button = e.button;
      // A button wins over a slider on the same object, so at most one of the two is set.
      t.slider = e.button ? nullptr : e.slider;
      break;
    }
  }
  return t;
}

float distance_to(const Rect& r, Vec2 p) {
  // Zero while the point is between the edges. For x 10, width 20 and a point at 35 it is 35 - 30
  // = 5.
  const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.width)});
  const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.height)});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Rect overlap(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float canvas_scale(const Canvas& canvas, Vec2 window) {
  const float ref_h = canvas.reference_resolution.y;
  // A window or reference without height gives 1, which also keeps canvas_local_rect from dividing
  // by zero.
  if (ref_h <= 0.0f || window.y <= 0.0f) return 1.0f;
  return window.y / ref_h;
}

std::vector<UiElement> layout_canvas(Canvas& canvas, Vec2 window) {
  std::vector<UiElement> out;
  GameObject& obj = canvas.game_object();
  if (!canvas.enabled() || !obj.active_in_hierarchy()) return out;
  const float s = canvas_scale(canvas, window);
  Placed root{canvas_local_rect(canvas, window), Mapping{s, s, 0, 0}};
  // The canvas object gets the window rectangle directly. place is not called for it, so its own
  // RectTransform does not move or resize it.
  add_subtree(obj, root, &canvas, 0, -1, std::nullopt, out);
  return out;
}

std::vector<UiElement> layout_screen(const Runtime& runtime, Vec2 window) {
  return layout_canvases(runtime.components<Canvas>().vector(), runtime, window);
}

std::vector<UiElement> layout_canvases(const std::vector<Canvas*>& canvases, const Runtime& runtime,
                                       Vec2 window) {
  struct Entry {
    Canvas* canvas;
    std::vector<int> key;
  };
  std::vector<Entry> shown;
  for (Canvas* c : canvases) {
    GameObject& obj = c->game_object();
    if (&obj.runtime() != &runtime || c->destroyed() || obj.destroyed()) continue;
    // A canvas under another is already laid out as part of the outer one and would otherwise be
    // listed twice.
    if (!c->enabled() || !obj.active_in_hierarchy() || has_canvas_above(obj)) continue;
    // The key is built once per canvas here and not in each comparison of the sort.
    shown.push_back({c, hierarchy_key(runtime, obj)});
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Entry& a, const Entry& b) {
    if (a.canvas->sort_order != b.canvas->sort_order)
      return a.canvas->sort_order < b.canvas->sort_order;
    return a.key < b.key;
  });
  std::vector<UiElement> out;
  for (const Entry& e : shown) {
    std::vector<UiElement> part = layout_canvas(*e.canvas, window);
    const int base = static_cast<int>(out.size());
    for (UiElement& el : part) {
      // Indices in part count from its own start. After a first canvas of 5 elements, parent 0
      // becomes 5, while -1 stays as the mark of a canvas.
      if (el.parent >= 0) el.parent += base;
      out.push_back(el);
    }
  }
  return out;
}

std::optional<Rect> screen_rect(const GameObject& object, Vec2 window) {
  // The chain from the object up to the scene root; the topmost canvas on it is the screen
  // canvas (canvases below it lay out as plain elements, as in layout_canvas).
  std::vector<const GameObject*> chain;
  int canvas_at = -1;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    // Overwritten on each canvas met on the way up, so the topmost one remains.
    if (t->game_object().get_component<Canvas>()) canvas_at = static_cast<int>(chain.size());
    chain.push_back(&t->game_object());
  }
  if (canvas_at < 0) return std::nullopt;
  const Canvas& canvas = *chain[static_cast<size_t>(canvas_at)]->get_component<Canvas>();
  const float s = canvas_scale(canvas, window);
  Placed p{canvas_local_rect(canvas, window), Mapping{s, s, 0, 0}};
  // Runs from just below the canvas down to the object, at index 0. For the canvas itself nothing
  // runs and the result is the whole window.
  for (int i = canvas_at - 1; i >= 0; --i)
    p = place(*chain[static_cast<size_t>(i)], p.local, p.mapping);
  return p.mapping.apply(p.local);
}

int topmost_target(const std::vector<UiElement>& elements, Vec2 point) {
  // Later elements are drawn on top, so the search goes from the end.
  for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
    const UiElement& e = elements[static_cast<size_t>(i)];
    if (is_target(e) && e.rect.contains(point) && (!e.clip || e.clip->contains(point))) return i;
  }
  return -1;
}

UiPointerTarget pointer_target(const std::vector<UiElement>& elements, Vec2 point, float min_size) {
  const int hit = topmost_target(elements, point);
  UiPointerTarget exact = hit >= 0 ? control_of(elements, hit) : UiPointerTarget{};
  if (exact.button || exact.slider || min_size <= 0.0f) return exact;

  // Nothing pressable under the finger: a small button close by, drawn above what was hit,
  // takes the touch, so no button is harder to hit than a 48 dp square.
  int best = -1;
  float best_distance = 0;
  // Stopping above hit keeps a button hidden behind a panel from taking the touch. With hit at -1
  // the whole list is searched.
  for (int i = static_cast<int>(elements.size()) - 1; i > hit; --i) {
    const UiElement& e = elements[static_cast<size_t>(i)];
    if (!e.button || !is_target(e)) continue;
    // Skipped only when both sides are large enough; a 100x20 button with min_size 48 still grows,
    // to 100x48.
    if (e.rect.width >= min_size && e.rect.height >= min_size) continue;
    const float w = std::max(e.rect.width, min_size), h = std::max(e.rect.height, min_size);
    const Vec2 c = e.rect.center();
    const Rect grown{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    // The growth does not reach past a mask: the point itself must still lie inside the clip.
    if (!grown.contains(point) || (e.clip && !e.clip->contains(point))) continue;
    const float d = distance_to(e.rect, point);
    // The distance is to the real rectangle, not the grown one. On a tie the first one found
    // stays, which is the one drawn on top.
    if (best < 0 || d < best_distance) best = i, best_distance = d;
  }
  if (best < 0) return exact;
  return control_of(elements, best);
}

}  // namespace engine
