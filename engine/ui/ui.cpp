// The UI data side: field descriptions for the registry, button presses and slider values.
#include "engine/ui/ui.h"

#include <algorithm>
#include <mutex>

#include "engine/scene/registry.h"

namespace engine {


// Works out rectangles from anchors and pivots, runs the handlers of buttons and sliders, and
// describes the UI components' fields to the registry. A slider value passes through set_value,
// which clamps it, writes its share of the range into the fill rectangle's anchors and, once awake
// has run, calls the bound handlers. rect_in later turns those anchors into the visible width. The
// reflect functions name what the registry can reach, and Text and Image take Graphic's fields
// from one shared description.
Rect RectTransform::rect_in(const Rect& parent) const {
  // The anchors pick a region of the parent; size_delta grows it, the pivot sits at the
  // anchored position measured from the pivot's place inside that region.
  const float min_x = parent.x + parent.width * anchor_min.x;
  const float min_y = parent.y + parent.height * anchor_min.y;
  const float max_x = parent.x + parent.width * anchor_max.x;
  const float max_y = parent.y + parent.height * anchor_max.y;
  Rect r;
  // In a parent 1280 wide, both anchors at 0.5 and a size_delta of 100 give 0 + 100 = 100. Anchors
  // 0 and 1 with a size_delta of -20 stretch to 1260.
  r.width = (max_x - min_x) + size_delta.x;
  r.height = (max_y - min_y) + size_delta.y;
  const float pivot_x = min_x + (max_x - min_x) * pivot.x + anchored_position.x;
  const float pivot_y = min_y + (max_y - min_y) * pivot.y + anchored_position.y;
  // With that 100 wide case, pivot 0.5 and no offset, pivot_x is 640 and the left edge lands at
  // 640 - 50 = 590.
  r.x = pivot_x - r.width * pivot.x;
  r.y = pivot_y - r.height * pivot.y;
  return r;
}

void Image::set_fill_amount(float amount) {
  // Stores 1.7 as 1 and -0.2 as 0. A direct write to the public field does not pass through here.
  fill_amount = std::clamp(amount, 0.0f, 1.0f);
}

bool Button::press() {
  // Checked once, before the first handler: one that disables the button does not stop the
  // handlers after it.
  if (destroyed() || !enabled() || !interactable || !game_object().active_in_hierarchy())
    return false;
  // Copies: a handler may change this button's bindings or destroy it.
  const std::vector<MethodBinding> bindings = on_click;
  // With a copy, a listener that calls add_listener cannot upset the loop below; the new one first
  // runs on the next press.
  const auto listeners = listeners_;
  for (const MethodBinding& b : bindings) b.call();
  for (const auto& fn : listeners) fn();
  return true;
}

void Slider::set_value(float v) {
  // The range may be given backwards, such as 10 to 0, and std::clamp needs its low bound first.
  const float lo = std::min(min_value, max_value);
  const float hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  // Compared after clamping, so dragging past the end of the range calls nothing again. It also
  // ends the recursion when a handler sets the same value back.
  if (v == value_) return;
  value_ = v;
  update_fill();
  if (!awoken_) return;
  // Copied so that a handler may change on_value_changed while the loop runs.
  const std::vector<MethodBinding> bindings = on_value_changed;
  for (const MethodBinding& b : bindings) b.call();
}

float Slider::normalized_value() const {
  // An empty range would divide by zero below.
  if (max_value == min_value) return 0.0f;
  // A backwards range works too: 2.5 in 10 to 0 gives -7.5 / -10 = 0.75. The clamp matters when
  // the public limits change after the value was stored.
  return std::clamp((value_ - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::update_fill() {
  // The fill rectangle runs from the slider's left edge to the value, as its anchors say.
  if (RectTransform* fill = fill_rect.get()) {
    fill->anchor_min.x = 0.0f;
    // At 0.25 in a parent 400 wide the anchors span 100, and rect_in adds size_delta.x to that.
    // The vertical anchors stay as set.
    fill->anchor_max.x = normalized_value();
  }
}

void Slider::awake() {
  awoken_ = true;
  // A loaded value equal to the starting 0 leaves set_value early, before it touches the fill, so
  // the fill is set here in any case.
  update_fill();
}

// --- registry descriptions ---------------------------------------------------------------

void Canvas::reflect(TypeBuilder<Canvas>& t) {
  t.field("reference_resolution", &Canvas::reference_resolution)
      .field("sort_order", &Canvas::sort_order);
}

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchor_min", &RectTransform::anchor_min)
      .field("anchor_max", &RectTransform::anchor_max)
      .field("pivot", &RectTransform::pivot)
      .field("anchored_position", &RectTransform::anchored_position)
      .field("size_delta", &RectTransform::size_delta);
}

void Graphic::reflect(TypeBuilder<Graphic>& t) {
  t.field("color", &Graphic::color).field("raycast_target", &Graphic::raycast_target);
}

namespace {
// Graphic's fields, described once and taken over by Text and Image.
const TypeInfo& graphic_fields() {
  // Built on the first call and kept for the whole run; the language makes this first
  // initialization thread-safe.
  static const TypeInfo info = [] {
    TypeInfo i;
    i.name = "Graphic";
    TypeBuilder<Graphic> b(i);
    Graphic::reflect(b);
    return i;
  }();
  return info;
}
}  // namespace

void Text::reflect(TypeBuilder<Text>& t) {
  t.inherit(graphic_fields())
      .property("text", &Text::get_text, &Text::set_text)
      .field("font_size", &Text::font_size)
      .field("alignment", &Text::alignment)
      .enum_values<TextAlign>({{"UpperLeft", TextAlign::UpperLeft},
                               {"UpperCenter", TextAlign::UpperCenter},
                               {"UpperRight", TextAlign::UpperRight},
                               {"MiddleLeft", TextAlign::MiddleLeft},
                               {"MiddleCenter", TextAlign::MiddleCenter},
                               {"MiddleRight", TextAlign::MiddleRight},
                               {"LowerLeft", TextAlign::LowerLeft},
                               {"LowerCenter", TextAlign::LowerCenter},
                               {"LowerRight", TextAlign::LowerRight}});
}

void Image::reflect(TypeBuilder<Image>& t) {
  t.inherit(graphic_fields())
      .field("sprite", &Image::sprite)
      .field("fill_method", &Image::fill_method)
      .enum_values<FillMethod>({{"None", FillMethod::None},
                                {"Horizontal", FillMethod::Horizontal},
                                {"Vertical", FillMethod::Vertical},
                                {"Radial360", FillMethod::Radial360}})
      .field("fill_amount", &Image::fill_amount);
}

void Button::reflect(TypeBuilder<Button>& t) {
  // listeners_ is not described, so handlers known to the registry are those in on_click.
  t.field("interactable", &Button::interactable)
      .field("on_click", &Button::on_click)
      .method("press", &Button::press);
}

void InputButton::reflect(TypeBuilder<InputButton>& t) {
  // held_ is left out: it is momentary state that UiSystem::hold_controls sets and clears.
  t.field("axis", &InputButton::axis)
      .field("axis_value", &InputButton::axis_value)
      .field("button", &InputButton::button);
}

// Nothing to describe: layout asks only whether the mask is present and enabled.
void RectMask::reflect(TypeBuilder<RectMask>&) {}

void Slider::reflect(TypeBuilder<Slider>& t) {
  // The range comes before the value so a loaded value is kept within the loaded range.
  t.field("min_value", &Slider::min_value)
      .field("max_value", &Slider::max_value)
      .property("value", &Slider::value, &Slider::set_value)
      .field("interactable", &Slider::interactable)
      .field("fill_rect", &Slider::fill_rect)
      .field("on_value_changed", &Slider::on_value_changed);
}

void register_ui_types(Registry& registry) {
  registry.add<Canvas>("Canvas");
  registry.add<RectTransform>("RectTransform");
  registry.add<Graphic>("Graphic");
  registry.add<Text>("Text");
  registry.add<Image>("Image");
  registry.add<Button>("Button");
  registry.add<Slider>("Slider");
  registry.add<InputButton>("InputButton");
  registry.add<RectMask>("RectMask");
}

}  // namespace engine
