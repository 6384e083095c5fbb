#include "app/scenario/runner.h"

#include <algorithm>
#include <cmath>

#include "app/scenario/dump_line.h"
#include "app/scenario/json_line.h"
#include "app/scenario/tokenizer.h"
#include "app/scenario/values.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app::scenario {
namespace {

using Json = nlohmann::json;

std::string quoted(const std::string& s) {
  return json_line(Json(s));
}

// Reads set-field values: references by object path, materials by their scene name.
class ScriptLoad : public engine::LoadContext {
 public:
  ScriptLoad(engine::Runtime& runtime, engine::SceneSystem& scenes)
      : runtime_(runtime), scenes_(scenes) {}
  engine::GameObject* object(const Json& id) override {
    if (id.is_null()) return nullptr;
    std::string path = id.is_object() && id.contains("path") ? id["path"].get<std::string>() : "";
    engine::GameObject* o = runtime_.find_by_path(path);
    if (!o) throw engine::FieldError("no object at " + path);
    return o;
  }
  std::shared_ptr<engine::Material> material(const std::string& name) override {
    auto m = scenes_.material(name);
    if (!m) throw engine::FieldError("no material named '" + name + "'");
    return m;
  }

 private:
  engine::Runtime& runtime_;
  engine::SceneSystem& scenes_;
};

std::string on_off(bool v, const char* yes, const char* no) {
  return v ? yes : no;
}

}  // namespace

// Presses scripted clicks in the frame's input phase, where a touch would press them.
class Runner::ScriptInput : public engine::System {
 public:
  explicit ScriptInput(Runner& runner) : runner_(runner) {}
  void input_phase() override { runner_.press_pending_clicks(); }

 private:
  Runner& runner_;
};

Runner::Runner(EngineHost& host, const Script& script, std::ostream& out, std::ostream& err,
               replay::Recorder* recorder)
    : host_(host),
      recorder_(recorder),
      script_(script),
      out_(out),
      err_(err),
      resolver_(host.runtime(), host.scenes().registry()),
      input_(std::make_unique<ScriptInput>(*this)) {
  host_.runtime().add_system(input_.get());
}

Runner::~Runner() {
  host_.runtime().remove_system(input_.get());
}

int Runner::run() {
  for (const Command& c : script_.commands) {
    if (stopped_) break;
    current_ = &c;
    execute(c);
  }
  return failures_ > 0 ? 1 : 0;
}

void Runner::record(const replay::Event& e) {
  if (recorder_) recorder_->event(e);
}

void Runner::fail(const Command& c, const std::string& message) {
  ++failures_;
  err_ << script_.label << ":" << c.line << ": " << message << std::endl;
}

std::optional<Target> Runner::resolve(const Reference& ref, std::string& error) const {
  return resolver_.resolve(ref, error);
}

long long Runner::frames_for(double seconds) const {
  double ft = host_.runtime().options().fixed_frame_time;
  // ceil(S x 60), without a float's last bit turning 0.1 s into 7 frames.
  return static_cast<long long>(std::ceil(seconds / ft - 1e-6));
}

void Runner::frame() {
  engine::Runtime& rt = host_.runtime();
  bool game_frame = !rt.app_paused();
  try {
    if (recorder_)
      recorder_->frame();
    else
      rt.frame();
  } catch (const std::exception& e) {
    // Components' own errors are logged by the runtime; what escapes it ends the run.
    fail(*current_, std::string("expected the game to run on, got: ") + e.what());
    stopped_ = true;
    return;
  }
  if (game_frame) {
    // A tapped key was down for the frame that just ran; it comes up before the next one.
    for (engine::Key k : tapped_) rt.input().set_key(k, false);
    tapped_.clear();
  }
}

void Runner::run_frames(long long n) {
  for (long long i = 0; i < n && !stopped_; ++i) frame();
}

void Runner::click(const Command& c) {
  std::string error;
  auto t = resolve(*c.ref, error);
  engine::Button* button = nullptr;
  if (t && t->object) button = t->object->get_component<engine::Button>();
  if (!button) {
    fail(c, "expected a button at " + c.ref->text + ", got " +
                (!t          ? error
                 : t->object ? "an object with no Button"
                             : "no object"));
    return;
  }
  // An ad on the screen takes the touch.
  if (ad_has_screen()) return;
  // A finger on the centre of the button as laid out now, so whatever is drawn over it (a
  // panel, a lock picture) takes the touch, as on a phone. The UI system delivers the tap in
  // the next frame's input phase.
  auto* ui = host_.runtime().system<engine::UiSystem>();
  if (auto point = ui ? ui->tap_point(*t->object) : std::nullopt) {
    ui->tap(*point);
    return;
  }
  // A button on no canvas has no place on the screen: it is pressed directly in the next
  // frame, as long as it is active, enabled and interactable.
  pending_presses_.push_back(engine::Ref<engine::Button>(button));
}

void Runner::press_pending_clicks() {
  std::vector<engine::Ref<engine::Button>> presses;
  presses.swap(pending_presses_);
  for (const auto& b : presses)
    if (engine::Button* button = b.get()) button->press();
}

bool Runner::ad_has_screen() const {
  return host_.ads().screen().showing().has_value();
}

bool Runner::press_for_the_ad(const Command& c) const {
  const bool press =
      c.op == Op::Tap || ((c.op == Op::KeyState || c.op == Op::ButtonState) && c.flag);
  return press && ad_has_screen();
}

void Runner::execute(const Command& c) {
  engine::Runtime& rt = host_.runtime();
  engine::Prefs& prefs = host_.prefs();
  // A key or button pressed while an ad has the screen goes to the ad, as a touch on a phone
  // would; its release (and any other) is the game's.
  if (press_for_the_ad(c)) return;
  switch (c.op) {
    case Op::PrefsClear:
      record(replay::Event::prefs_clear());
      prefs.clear();
      prefs.flush();
      break;
    case Op::PrefsSet:
      record(replay::Event::prefs_set(c.text, static_cast<int>(c.number)));
      prefs.set_int(c.text, static_cast<int32_t>(c.number));
      prefs.flush();
      break;
    case Op::Launch:
      record(replay::Event::launch(static_cast<int>(c.number)));
      try {
        host_.launch(static_cast<int>(c.number));
      } catch (const std::exception& e) {
        fail(c, std::string("expected scene ") + std::to_string(c.number) +
                    " to load, got: " + e.what());
        stopped_ = true;
      }
      break;
    case Op::Frames:
      run_frames(c.number);
      break;
    case Op::Seconds:
      run_frames(frames_for(c.amount));
      break;
    case Op::Until: {
      long long limit = frames_for(c.amount);
      Check r = check(*c.inner);
      for (long long i = 0; !r.ok && i < limit && !stopped_; ++i) {
        frame();
        r = check(*c.inner);
      }
      if (!r.ok)
        fail(c,
             "expected " + r.expected + " within " + format_number(c.amount) + " s, got " + r.got);
      break;
    }
    case Op::Call:
      call(c);
      break;
    case Op::Click:
      click(c);
      break;
    case Op::KeyState:
      // The last word on a key holds: `key X down` after `tap X` keeps it down.
      std::erase(tapped_, c.key);
      rt.input().set_key(c.key, c.flag);
      break;
    case Op::Tap:
      rt.input().set_key(c.key, true);
      tapped_.push_back(c.key);
      break;
    case Op::Axis:
      rt.input().set_axis_override(c.text, static_cast<float>(c.amount));
      break;
    case Op::ButtonState:
      rt.input().set_button(c.text, c.flag);
      break;
    case Op::SetField:
      set_field(c);
      break;
    case Op::Place:
    case Op::PlaceAt:
      place(c);
      break;
    case Op::PauseApp:
      rt.set_app_paused(true);
      break;
    case Op::ResumeApp:
      rt.set_app_paused(false);
      break;
    case Op::Dump:
      dump(c);
      break;
    case Op::ClearLog:
      engine::log::clear_captured();
      break;
    case Op::Ads:
      record(replay::Event::ad_fill(c.text, c.flag));
      host_.ads().set_fill(
          c.text == "primary" ? ads_sdk::Network::Primary : ads_sdk::Network::Video, c.flag);
      break;
    default: {
      Check r = check(c);
      if (!r.ok) fail(c, "expected " + r.expected + ", got " + r.got);
      break;
    }
  }
}

void Runner::call(const Command& c) {
  std::string error;
  auto t = resolve(*c.ref, error);
  engine::Component* target = t ? t->component : nullptr;
  if (t && !target && t->object && !(t->is_field && !t->is_reference)) {
    // An object: the first of its components with that handler.
    for (const auto& comp : t->object->components()) {
      const engine::TypeInfo* info = host_.scenes().registry().type_of(*comp);
      if (!comp->destroyed() && info && info->find_method(c.text)) {
        target = comp.get();
        break;
      }
    }
  }
  if (!target) {
    fail(c, "expected a component with the handler " + c.text + " at " + c.ref->text + ", got " +
                (!t ? error : "none"));
    return;
  }
  const engine::TypeInfo* info = host_.scenes().registry().type_of(*target);
  const engine::MethodInfo* m = info ? info->find_method(c.text) : nullptr;
  if (!m) {
    fail(c, "expected the handler " + c.text + " on " + c.ref->text + ", got a " +
                (info ? info->name : std::string("component")) + " without it");
    return;
  }
  if (m->takes_int != c.has_number) {
    fail(c, "expected " + info->name + "." + c.text + " to be called " +
                (m->takes_int ? "with an int, got no argument" : "without an argument, got one"));
    return;
  }
  std::optional<int> arg;
  if (c.has_number) arg = static_cast<int>(c.number);
  try {
    host_.runtime().call_method(*target, c.text, arg);
  } catch (const std::exception& e) {
    fail(c, "expected " + c.ref->text + "." + c.text + " to return, got: " + e.what());
  }
}

void Runner::set_field(const Command& c) {
  std::string error;
  auto t = resolve(*c.ref, error);
  if (!t) {
    fail(c, "expected a field at " + c.ref->text + ", got " + error);
    return;
  }
  // A field found only now (an object path): refused the same as one the parser knew.
  if (t->field && t->field->read_only) {
    fail(c, "set-field cannot change " + c.ref->text + ": it is read-only");
    return;
  }
  Json value;
  try {
    value = c.value ? *c.value : value_from_text(t->type, c.value_text);
    if (t->static_field) {
      t->static_field->set(value);
    } else {
      ScriptLoad ctx(host_.runtime(), host_.scenes());
      t->field->load(*t->owner, value, ctx);
    }
  } catch (const std::exception& e) {
    fail(c, "expected " + c.ref->text + " to take " + quote_if_needed(c.value_text) +
                ", got: " + e.what());
  }
}

void Runner::place(const Command& c) {
  std::string error;
  auto t = resolve(*c.ref, error);
  if (!t || !t->object) {
    fail(c, "expected an object at " + c.ref->text + ", got " + (t ? "null" : error));
    return;
  }
  engine::Transform& tr = t->object->transform();
  if (c.op == Op::PlaceAt) {
    auto to = resolve(*c.ref2, error);
    if (!to || !to->object) {
      fail(c, "expected an object at " + c.ref2->text + ", got " + (to ? "null" : error));
      return;
    }
    const engine::Transform& dest = to->object->transform();
    tr.set_position_and_rotation(dest.position(), dest.rotation());
  } else {
    tr.set_position(c.position);
  }
  // The body goes along (at the next physics step, or at once through sync_transforms) and
  // starts there at rest.
  if (auto* rb = t->object->get_component<engine::Rigidbody>()) {
    rb->set_velocity({});
    rb->set_angular_velocity({});
  }
  if (auto* physics = host_.runtime().system<engine::PhysicsWorld>()) physics->sync_transforms();
}

void Runner::dump(const Command& c) {
  if (c.ref) {
    std::string error;
    auto t = resolve(*c.ref, error);
    if (!t || !t->object) {
      fail(c, "expected an object at " + c.ref->text + ", got " + (t ? "null" : error));
      return;
    }
    out_ << dump_line(host_.scenes(), *t->object) << "\n";
  } else {
    host_.runtime().for_each_object(
        [&](engine::GameObject& o) { out_ << dump_line(host_.scenes(), o) << "\n"; }, true);
  }
  out_.flush();
}

Runner::Check Runner::check(const Command& c) {
  Check r;
  engine::Runtime& rt = host_.runtime();
  engine::Prefs& prefs = host_.prefs();
  std::string error;
  switch (c.op) {
    case Op::ExpectPref:
      r.expected = "pref " + c.text + " = " + std::to_string(c.number);
      r.ok = prefs.has_key(c.text) && prefs.get_int(c.text) == c.number;
      r.got = prefs.has_key(c.text) ? c.text + " = " + std::to_string(prefs.get_int(c.text))
                                    : "no " + c.text;
      break;
    case Op::ExpectNoPref:
      r.expected = "no pref " + c.text;
      r.ok = !prefs.has_key(c.text);
      r.got = c.text + " = " + std::to_string(prefs.get_int(c.text));
      break;
    case Op::ExpectActive: {
      r.expected = c.ref->text + on_off(c.flag, " active", " inactive");
      auto t = resolve(*c.ref, error);
      if (!t) {
        r.got = error;
      } else if (!t->object) {
        r.got = t->is_reference ? "null" : c.ref->text + " holds a " + t->type + ", not an object";
      } else {
        bool active = t->object->active_in_hierarchy();
        r.ok = active == c.flag;
        r.got = on_off(active, "active", "inactive");
      }
      break;
    }
    case Op::ExpectEnabled: {
      r.expected = c.ref->text + on_off(c.flag, " enabled", " disabled");
      auto t = resolve(*c.ref, error);
      if (!t) {
        r.got = error;
      } else if (!t->component) {
        r.got = t->object ? "an object, not a component" : "null";
      } else {
        r.ok = t->component->enabled() == c.flag;
        r.got = on_off(t->component->enabled(), "enabled", "disabled");
      }
      break;
    }
    case Op::ExpectField: {
      Json expected;
      auto t = resolve(*c.ref, error);
      std::string shown = c.value ? describe_value(*c.value) : c.value_text;
      r.expected = c.ref->text + " = " + shown;
      if (!t) {
        r.got = error;
        break;
      }
      try {
        expected = c.value ? *c.value : value_from_text(t->type, c.value_text);
      } catch (const std::exception& e) {
        r.got = std::string(t->type == "int" ? "an " : "a ") + t->type +
                " field, which cannot equal " + quote_if_needed(c.value_text) + " (" + e.what() +
                ")";
        break;
      }
      r.expected = c.ref->text + " = " + describe_value(expected);
      r.ok = values_equal(t->value, expected);
      r.got = describe_value(t->value);
      break;
    }
    case Op::ExpectText: {
      r.expected = "text " + quoted(c.text) + " on " + c.ref->text;
      auto t = resolve(*c.ref, error);
      engine::Text* text = nullptr;
      if (t && t->component) text = dynamic_cast<engine::Text*>(t->component);
      if (t && !text && t->object) text = t->object->get_component<engine::Text>();
      if (!t) {
        r.got = error;
      } else if (!text) {
        r.got = t->object ? "no Text on " + t->object->path() : "null";
      } else {
        r.ok = text->text() == c.text;
        r.got = quoted(text->text());
      }
      break;
    }
    case Op::ExpectLog:
      r.expected = "the log line " + quoted(c.text);
      r.ok = engine::log::was_logged(c.text);
      r.got = "no such line";
      break;
    case Op::ExpectNoLog:
      r.expected = "no log line " + quoted(c.text);
      r.ok = !engine::log::was_logged(c.text);
      r.got = "that line";
      break;
    case Op::ExpectScene:
      r.expected = "scene " + std::to_string(c.number);
      r.ok = rt.active_scene() == c.number;
      r.got = "scene " + std::to_string(rt.active_scene());
      break;
    case Op::ExpectOpened: {
      r.expected = "an opened address starting with " + quoted(c.text);
      const auto& opened = rt.addresses().opened();
      for (const std::string& a : opened) r.ok = r.ok || a.rfind(c.text, 0) == 0;
      if (opened.empty()) r.got = "no address opened";
      for (const std::string& a : opened) r.got += (r.got.empty() ? "" : ", ") + quoted(a);
      break;
    }
    case Op::ExpectCount: {
      int n = resolver_.count(c.text);
      r.expected = std::to_string(c.number) + " " + c.text;
      r.ok = n == c.number;
      r.got = std::to_string(n);
      break;
    }
    default:
      r.got = "not an expectation";
      break;
  }
  return r;
}

}  // namespace app::scenario
