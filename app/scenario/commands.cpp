// Every scenario command: how its line is read (parse) and what it does (run) or checks
// (check), and the table that names them. The choices the script contract leaves open are
// listed in runner.h.
#include "app/scenario/commands.h"

#include <climits>

#include "app/scenario/arguments.h"
#include "app/scenario/dump_line.h"
#include "app/scenario/json_line.h"
#include "app/scenario/runner.h"
#include "app/scenario/tokenizer.h"
#include "app/scenario/values.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"

namespace app::scenario {
namespace {

using Json = nlohmann::json;

// The reason the table gives for commands that reach into objects themselves: a recording holds
// events and input, and these are neither.
constexpr std::string_view kDirect =
    "this line changes the game directly rather than through input";

// Written as a JSON string, so quotes and line breaks inside the text show as escapes in a
// message.
std::string quoted(const std::string& s) {
  return json_line(Json(s));
}

std::string on_off(bool v, const char* yes, const char* no) {
  return v ? yes : no;
}

// The object a reference names for commands that act on objects; null after a failure.
engine::GameObject* object_at(Runner& r, const Command& c, const Reference& ref) {
  std::string error;
  auto t = r.resolve(ref, error);
  if (!t || !t->object) {
    // Three cases: an unresolved reference gives the resolver's error, a plain value such as an
    // int gives "an int field, not an object", and the rest is a null reference. The failure is
    // reported here, so callers just return.
    std::string got = !t ? error
                      : t->is_field && !t->is_reference
                          ? std::string(t->type == "int" ? "an " : "a ") + t->type +
                                " field, not an object"
                          : "null";
    r.fail(c, "expected an object at " + ref.text + ", got " + got);
    return nullptr;
  }
  return t->object;
}

// Reads set-field values: references by object path, materials by their scene name.
class ScriptLoad : public engine::LoadContext {
 public:
  ScriptLoad(engine::Runtime& runtime, engine::SceneSystem& scenes)
      : runtime_(runtime), scenes_(scenes) {}
  engine::GameObject* object(const Json& id) override {
    // Null is a valid value and clears the reference. A path that finds nothing throws, and
    // run_set_field turns that into a failure of the line.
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

// --- the store ---

void run_prefs_clear(Runner& r, const Command&) {
  // The store changes outside the input that a frame captures, so it is recorded as an event. The
  // replay's apply() does the same clear and flush.
  r.game().record(replay::Event::prefs_clear());
  r.game().prefs().clear();
  r.game().prefs().flush();
}

// Serves both prefs-set and expect-pref. The range is that of a 32-bit int, so the casts in
// run_prefs_set lose nothing. a[0] is the command's own name.
void parse_key_int(Command& c, const Args& a, const ParseContext&) {
  c.text = a[1];
  c.number = int_arg(a[2], INT32_MIN, INT32_MAX, "an int");
}

void run_prefs_set(Runner& r, const Command& c) {
  r.game().record(replay::Event::prefs_set(c.text, static_cast<int>(c.number)));
  r.game().prefs().set_int(c.text, static_cast<int32_t>(c.number));
  r.game().prefs().flush();
}

// --- launching ---

void parse_launch(Command& c, const Args& a, const ParseContext& ctx) {
  // Checked before the range, which would otherwise read 0...-1. With 4 scenes the indexes 0 to 3
  // are accepted, and a line without an index launches scene 0.
  if (ctx.scene_count <= 0) throw ScriptError("the build list holds no scene to launch");
  c.number = a.size() > 1 ? int_arg(a[1], 0, ctx.scene_count - 1, "a scene index") : 0;
}

void run_launch(Runner& r, const Command& c) {
  r.game().record(replay::Event::launch(static_cast<int>(c.number)));
  try {
    r.game().launch(static_cast<int>(c.number));
  } catch (const std::exception& e) {
    // A failed launch also stops the run, as the lines after it count on the scene being there.
    r.fail(c, "expected scene " + std::to_string(c.number) + " to load, got: " + e.what());
    r.stop();
  }
}

void parse_launch_file(Command& c, const Args& a, const ParseContext& ctx) {
  if (a[1].empty()) throw ScriptError("launch-file: the scene file name is empty");
  std::filesystem::path file(a[1]);
  // A relative name is taken from the script's folder, so the script works from any current
  // folder: "a.json" in a script under "tests" becomes "tests/a.json". Without a script folder the
  // name is used as it stands.
  c.file = file.is_absolute() || ctx.script_dir.empty() ? file : ctx.script_dir / file;
}

// What the loader can tell before building (the file is JSON, its types and fields exist) is
// checked before the script runs; a field's value is read when the scene is built.
void prepare_launch_file(Runner& r, const Command& c) {
  try {
    r.game().scenes().prepare_file(c.file);
  } catch (const std::exception& e) {
    // Reported through cannot_run, not fail: a file that cannot be loaded is an unusable line, not
    // an expectation that was not met.
    r.cannot_run(c, e.what());
  }
}

void run_launch_file(Runner& r, const Command& c) {
  try {
    // The handlers are tried in order, so the one for SceneError has to stand first. Other
    // exceptions may not mention the file, so its name is put in front.
    r.game().launch_file(c.file);
  } catch (const engine::SceneError& e) {
    r.cannot_run(c, e.what());  // the scene loader's message names the file, object and field
  } catch (const std::exception& e) {
    r.cannot_run(c, c.file.string() + ": " + e.what());
  }
}

// --- time ---

void parse_frames(Command& c, const Args& a, const ParseContext&) {
  c.number = int_arg(a[1], 0, 100'000'000, "a frame count");
}

void run_frames(Runner& r, const Command& c) {
  r.run_frames(c.number);
}

void parse_seconds(Command& c, const Args& a, const ParseContext&) {
  c.amount = seconds_arg(a[1]);
}

void run_seconds(Runner& r, const Command& c) {
  // Time passes in whole frames. frames_for does the conversion here and in run_until, so the same
  // number of seconds gives the same number of frames in both.
  r.run_frames(r.frames_for(c.amount));
}

void parse_until(Command& c, const Args& a, const ParseContext& ctx) {
  // The last two words are the limit and those between are the expectation. "until scene 1 within
  // 5" has five words: a[3] is "within", 5 is the limit, and "scene 1" is parsed as the inner
  // command.
  if (a.size() < 4 || a[a.size() - 2] != "within")
    throw ScriptError("usage: until EXPECTATION within S (e.g. until scene 1 within 5)");
  c.amount = seconds_arg(a.back());
  c.inner = std::make_unique<Command>(parse_expectation(Args(a.begin() + 1, a.end() - 2), ctx));
}

void run_until(Runner& r, const Command& c) {
  long long limit = r.frames_for(c.amount);
  const Command& inner = *c.inner;
  // Checked once before any frame, so a condition that already holds costs no time and a limit of
  // 0 is a plain check. With a limit of 3 frames there are at most four checks. The loop also ends
  // when the run is stopped, and a failure reports what the last check saw.
  Check result = inner.spec->check(r, inner);
  for (long long i = 0; !result.ok && i < limit && !r.stopped(); ++i) {
    r.frame();
    result = inner.spec->check(r, inner);
  }
  if (!result.ok)
    r.fail(c, "expected " + result.expected + " within " + format_number(c.amount) + " s, got " +
                  result.got);
}

// --- handlers and input ---

void parse_call(Command& c, const Args& a, const ParseContext& ctx) {
  // Split at the last dot, so earlier ones stay in the reference: "Door.panel.Open" calls Open on
  // "Door.panel". A dot at either end leaves no reference or no method and is refused.
  size_t dot = a[1].rfind('.');
  if (dot == std::string::npos || dot + 1 == a[1].size() || dot == 0)
    throw ScriptError("usage: call REF.METHOD [INT]");
  c.ref = parse_reference(a[1].substr(0, dot), ctx.registry);
  c.text = a[1].substr(dot + 1);
  c.has_number = a.size() > 2;
  if (c.has_number) c.number = int_arg(a[2], INT32_MIN, INT32_MAX, "an int");
  // A plain type tells everything now, including whether an argument is needed. For other
  // references the parser can only make sure that some type has the method, and run_call checks
  // the rest.
  if (const engine::TypeInfo* t = direct_type(*c.ref, ctx.registry)) {
    const engine::MethodInfo* m = t->find_method(c.text);
    if (!m) throw ScriptError("unknown method '" + t->name + "." + c.text + "'");
    if (m->takes_int && !c.has_number)
      throw ScriptError(t->name + "." + c.text + " takes an int argument");
    if (!m->takes_int && c.has_number)
      throw ScriptError(t->name + "." + c.text + " takes no argument");
  } else if (!any_type_has_method(ctx.registry, c.text)) {
    throw ScriptError("unknown method '" + c.text + "' (no type has it)");
  }
}

void run_call(Runner& r, const Command& c) {
  const engine::Registry& registry = r.game().scenes().registry();
  std::string error;
  auto t = r.resolve(*c.ref, error);
  engine::Component* target = t ? t->component : nullptr;
  // A plain value field is excluded because its object is merely the owner: calling a method
  // through an int field should fail, not search the owner's components.
  if (t && !target && t->object && !(t->is_field && !t->is_reference)) {
    // An object: the first of its components with that handler.
    for (const auto& comp : t->object->components()) {
      const engine::TypeInfo* info = registry.type_of(*comp);
      // Destroyed components can still be in the list, so they are passed over. The first match in
      // the list's order wins when several have the handler.
      if (!comp->destroyed() && info && info->find_method(c.text)) {
        target = comp.get();
        break;
      }
    }
  }
  if (!target) {
    r.fail(c, "expected a component with the handler " + c.text + " at " + c.ref->text +
                  ", got " + (!t ? error : "none"));
    return;
  }
  const engine::TypeInfo* info = registry.type_of(*target);
  const engine::MethodInfo* m = info ? info->find_method(c.text) : nullptr;
  // Reached when the reference named a component itself. One found by the search above is known to
  // have the handler.
  if (!m) {
    r.fail(c, "expected the handler " + c.text + " on " + c.ref->text + ", got a " +
                  (info ? info->name : std::string("component")) + " without it");
    return;
  }
  // The parser made this check for plain types only, so it is repeated here for targets that were
  // found just now.
  if (m->takes_int != c.has_number) {
    r.fail(c, "expected " + info->name + "." + c.text + " to be called " +
                  (m->takes_int ? "with an int, got no argument" : "without an argument, got one"));
    return;
  }
  std::optional<int> arg;
  if (c.has_number) arg = static_cast<int>(c.number);
  // An exception from the handler fails this line and does not end the whole script.
  try {
    r.runtime().call_method(*target, c.text, arg);
  } catch (const std::exception& e) {
    r.fail(c, "expected " + c.ref->text + "." + c.text + " to return, got: " + e.what());
  }
}

void parse_ref(Command& c, const Args& a, const ParseContext& ctx) {
  c.ref = parse_reference(a[1], ctx.registry);
}

void run_click(Runner& r, const Command& c) {
  std::string error;
  auto t = r.resolve(*c.ref, error);
  engine::Button* button = nullptr;
  if (t && t->object) button = t->object->get_component<engine::Button>();
  if (!button) {
    // The message separates a reference that did not resolve, an object without a Button and a
    // reference that leads to no object.
    r.fail(c, "expected a button at " + c.ref->text + ", got " +
                  (!t          ? error
                   : t->object ? "an object with no Button"
                               : "no object"));
    return;
  }
  // An ad on the screen takes the touch.
  if (r.ad_has_screen()) return;
  // A finger on the centre of the button as laid out now, so whatever is drawn over it (a
  // panel, a lock picture) takes the touch, as on a phone. The UI system delivers the tap in
  // the next frame's input phase.
  auto* ui = r.runtime().system<engine::UiSystem>();
  // A missing UI system and a button without a tap point both lead to the direct press below.
  // t->object is set here, because the button was taken from it.
  if (auto point = ui ? ui->tap_point(*t->object) : std::nullopt) {
    ui->tap(*point);
    return;
  }
  // A button on no canvas has no place on the screen: it is pressed directly in the next
  // frame, as long as it is active, enabled and interactable.
  r.press_next_frame(*button);
}

void parse_key(Command& c, const Args& a, const ParseContext&) {
  // The key goes into the input sources, which the recorder copies before each frame, so key lines
  // need no event of their own.
  c.key = key_arg(a[1]);
  c.flag = bool_arg(a[2], "down", "up");
}

void run_key(Runner& r, const Command& c) {
  r.set_key(c.key, c.flag);
}

void parse_tap(Command& c, const Args& a, const ParseContext&) {
  c.key = key_arg(a[1]);
}

void run_tap(Runner& r, const Command& c) {
  r.tap(c.key);
}

void parse_axis(Command& c, const Args& a, const ParseContext&) {
  static const char* axes[] = {"Vertical", "Horizontal", "Mouse X", "Mouse Y",
                               "Mouse ScrollWheel"};
  bool known = false;
  // The name must match exactly, case and spaces included. A wrong one is refused here, as an
  // override for an unknown axis would have no visible effect.
  for (const char* n : axes) known = known || a[1] == n;
  if (!known)
    throw ScriptError("unknown axis '" + a[1] +
                      "' (axes: Vertical, Horizontal, Mouse X, Mouse Y, Mouse ScrollWheel)");
  c.text = a[1];
  c.amount = float_arg(a[2], "an axis value");
}

void run_axis(Runner& r, const Command& c) {
  r.runtime().input().set_axis_override(c.text, static_cast<float>(c.amount));
}

void parse_button(Command& c, const Args& a, const ParseContext&) {
  if (a[1] != "Jump") throw ScriptError("unknown button '" + a[1] + "' (buttons: Jump)");
  c.text = a[1];
  c.flag = bool_arg(a[2], "down", "up");
}

void run_button(Runner& r, const Command& c) {
  r.set_button(c.text, c.flag);
}

// --- changing the scene directly ---

void parse_set_field(Command& c, const Args& a, const ParseContext& ctx) {
  // The reference comes first because field_value reads c.ref to find the type that c.text is
  // checked against.
  c.ref = field_ref(a[1], ctx.registry);
  // Only the last step counts: an index earlier in the reference, followed by a field, is
  // accepted.
  if (!c.ref->steps.empty() && c.ref->steps.back().index)
    throw ScriptError("set-field assigns a field, not a list element: " + a[1]);
  c.text = a[2];
  field_value(c, ctx, true);
}

void run_set_field(Runner& r, const Command& c) {
  std::string error;
  auto t = r.resolve(*c.ref, error);
  // The reference is resolved each time the line runs, since objects may have come or gone since
  // the script was parsed.
  if (!t) {
    r.fail(c, "expected a field at " + c.ref->text + ", got " + error);
    return;
  }
  // A field found only now (an object path): refused the same as one the parser knew.
  if (t->field && t->field->read_only) {
    r.fail(c, "set-field cannot change " + c.ref->text + ": it is read-only");
    return;
  }
  try {
    // A value typed while parsing is used as it is. Otherwise the resolved field's type decides
    // how the text is read, and text that does not fit throws into the handler below.
    Json value = c.value ? *c.value : value_from_text(t->type, c.value_text);
    // A class-wide field is set from the value alone. An object's field is loaded through
    // ScriptLoad, which can turn paths and material names into objects and materials.
    if (t->static_field) {
      t->static_field->set(value);
    } else {
      ScriptLoad ctx(r.runtime(), r.game().scenes());
      t->field->load(*t->owner, value, ctx);
    }
  } catch (const std::exception& e) {
    r.fail(c, "expected " + c.ref->text + " to take " + quote_if_needed(c.value_text) +
                  ", got: " + e.what());
  }
}

void parse_place(Command& c, const Args& a, const ParseContext& ctx) {
  // The word count tells the two forms apart: "place A at B" has four words and "place A 1 2 3"
  // has five. run_place then goes by whether ref2 is set.
  if (a.size() == 4 && a[2] == "at") {
    c.ref = parse_reference(a[1], ctx.registry);
    c.ref2 = parse_reference(a[3], ctx.registry);
    return;
  }
  if (a.size() != 5) throw ScriptError("usage: place REF X Y Z | place REF at REF2");
  c.ref = parse_reference(a[1], ctx.registry);
  c.position = {static_cast<float>(float_arg(a[2], "X")), static_cast<float>(float_arg(a[3], "Y")),
                static_cast<float>(float_arg(a[4], "Z"))};
}

void run_place(Runner& r, const Command& c) {
  engine::GameObject* object = object_at(r, c, *c.ref);
  if (!object) return;
  engine::Transform& tr = object->transform();
  if (c.ref2) {
    // The target is looked up before anything moves, so a failure leaves the object where it was.
    // This form copies the rotation too, while coordinates leave it unchanged.
    engine::GameObject* to = object_at(r, c, *c.ref2);
    if (!to) return;
    tr.set_position_and_rotation(to->transform().position(), to->transform().rotation());
  } else {
    tr.set_position(c.position);
  }
  // The body goes along (at the next physics step, or at once through sync_transforms) and
  // starts there at rest.
  if (auto* rb = object->get_component<engine::Rigidbody>()) {
    // Without this the body would carry its old speed and spin into the new place.
    rb->set_velocity({});
    rb->set_angular_velocity({});
  }
  // Done for objects without a Rigidbody as well, so that physics agrees with the new position
  // before the next frame starts.
  if (auto* physics = r.runtime().system<engine::PhysicsWorld>()) physics->sync_transforms();
}

// Shared by set-active and expect-active, and parse_enabled adds its own check on top.
void parse_ref_bool(Command& c, const Args& a, const ParseContext& ctx) {
  c.ref = parse_reference(a[1], ctx.registry);
  c.flag = bool_arg(a[2], "true", "false");
}

void run_set_active(Runner& r, const Command& c) {
  if (engine::GameObject* object = object_at(r, c, *c.ref)) object->set_active(c.flag);
}

// Gone at once, as if a scene's code had destroyed it in the frame before: on_disable and
// on_destroy run now, and the next frame no longer has it.
void run_destroy(Runner& r, const Command& c) {
  if (engine::GameObject* object = object_at(r, c, *c.ref)) r.runtime().destroy_immediate(object);
}

// --- the app, the output, the log and the ads ---

void run_pause_app(Runner& r, const Command&) {
  // Needs no event: the recorder writes the pause state with each frame, and the replay sets it
  // again before running that frame.
  r.runtime().set_app_paused(true);
}

void run_resume_app(Runner& r, const Command&) {
  r.runtime().set_app_paused(false);
}

void parse_dump(Command& c, const Args& a, const ParseContext& ctx) {
  if (a.size() > 1) c.ref = parse_reference(a[1], ctx.registry);
}

void run_dump(Runner& r, const Command& c) {
  engine::SceneSystem& scenes = r.game().scenes();
  if (c.ref) {
    if (engine::GameObject* object = object_at(r, c, *c.ref))
      r.out() << dump_line(scenes, *object) << "\n";
  } else {
    // Uses the same dump_line as the end state of a recording, so the lines can be compared with
    // those a replay prints.
    r.runtime().for_each_object(
        [&](engine::GameObject& o) { r.out() << dump_line(scenes, o) << "\n"; }, true);
  }
  // Flushed so that the lines are out before the next command runs.
  r.out().flush();
}

void run_clear_log(Runner&, const Command&) {
  // expect-log and expect-no-log after this line see only what is logged from here on.
  engine::log::clear_captured();
}

void parse_ads(Command& c, const Args& a, const ParseContext&) {
  // This check matters later: run_ads and the replay treat any name other than "primary" as the
  // video network, so a misspelt name would switch the wrong one.
  if (a[1] != "primary" && a[1] != "video")
    throw ScriptError("unknown ad network '" + a[1] + "' (networks: primary, video)");
  c.text = a[1];
  c.flag = bool_arg(a[2], "fill", "nofill");
}

void run_ads(Runner& r, const Command& c) {
  // An ad network's fill is not part of the input, so a replay learns of it through this event.
  r.game().record(replay::Event::ad_fill(c.text, c.flag));
  r.game().ads().set_fill(
      c.text == "primary" ? ads_sdk::Network::Primary : ads_sdk::Network::Video, c.flag);
}

// --- expectations ---

Check check_pref(Runner& r, const Command& c) {
  engine::Prefs& prefs = r.game().prefs();
  Check k;
  k.expected = "pref " + c.text + " = " + std::to_string(c.number);
  // The value must be in the file, not only in memory: one more try for a change the last
  // frame could not commit (the file busy for a moment), then what is there is final.
  if (!prefs.written(c.text)) prefs.flush();
  // Present, equal and saved are three separate conditions. A key holding the right number in
  // memory alone fails, and the message then adds the store's last error. Under `until` the check
  // is repeated after each frame, and the flush with it.
  k.ok = prefs.has_key(c.text) && prefs.get_int(c.text) == c.number && prefs.written(c.text);
  if (!prefs.has_key(c.text))
    k.got = "no " + c.text;
  else if (!prefs.written(c.text))
    k.got = c.text + " " + std::to_string(prefs.get_int(c.text)) +
            " in memory, not saved: " + prefs.last_error();
  else
    k.got = c.text + " = " + std::to_string(prefs.get_int(c.text));
  return k;
}

void parse_text(Command& c, const Args& a, const ParseContext&) {
  c.text = a[1];
}

Check check_no_pref(Runner& r, const Command& c) {
  engine::Prefs& prefs = r.game().prefs();
  Check k;
  k.expected = "no pref " + c.text;
  k.ok = !prefs.has_key(c.text);
  // Built in either case but read on failure, when the key exists and the number means something.
  k.got = c.text + " = " + std::to_string(prefs.get_int(c.text));
  return k;
}

Check check_active(Runner& r, const Command& c) {
  Check k;
  k.expected = c.ref->text + on_off(c.flag, " active", " inactive");
  std::string error;
  auto t = r.resolve(*c.ref, error);
  // ok stays false when nothing resolves, so expecting "false" does not pass for an object that is
  // missing altogether.
  if (!t) {
    k.got = error;
  } else if (!t->object) {
    // A reference field that is empty reads as null, while a field holding a number or text is
    // named by its type.
    k.got = t->is_reference ? "null" : c.ref->text + " holds a " + t->type + ", not an object";
  } else {
    bool active = t->object->active_in_hierarchy();
    k.ok = active == c.flag;
    k.got = on_off(active, "active", "inactive");
  }
  return k;
}

void parse_enabled(Command& c, const Args& a, const ParseContext& ctx) {
  parse_ref_bool(c, a, ctx);
  // A bare path names an object, which has no enabled state. A path with further steps may lead to
  // a component, so it is left for the check to decide.
  if (c.ref->kind == Reference::Kind::Path && c.ref->steps.empty())
    throw ScriptError("expect-enabled needs a component (TYPE, TYPE@NAME), not an object path");
}

Check check_enabled(Runner& r, const Command& c) {
  Check k;
  k.expected = c.ref->text + on_off(c.flag, " enabled", " disabled");
  std::string error;
  auto t = r.resolve(*c.ref, error);
  if (!t) {
    k.got = error;
  } else if (!t->component) {
    // Resolving to an object is not enough: one may hold several components, and the line does not
    // say which is meant.
    k.got = t->object ? "an object, not a component" : "null";
  } else {
    k.ok = t->component->enabled() == c.flag;
    k.got = on_off(t->component->enabled(), "enabled", "disabled");
  }
  return k;
}

void parse_expect_field(Command& c, const Args& a, const ParseContext& ctx) {
  c.ref = field_ref(a[1], ctx.registry);
  c.text = a[2];
  // Passing false leaves out the rules for assigning, so lists and read-only fields can be
  // compared.
  field_value(c, ctx, false);
}

Check check_field(Runner& r, const Command& c) {
  Check k;
  std::string error;
  auto t = r.resolve(*c.ref, error);
  // Set before the reference is known to resolve, so an early return still has something to show.
  // It is written again below once the value has its type.
  k.expected = c.ref->text + " = " + (c.value ? describe_value(*c.value) : c.value_text);
  if (!t) {
    k.got = error;
    return k;
  }
  Json expected;
  try {
    expected = c.value ? *c.value : value_from_text(t->type, c.value_text);
  } catch (const std::exception& e) {
    // Text that cannot become the field's type fails the check. For an int field and the text abc
    // the message starts "an int field, which cannot equal abc".
    k.got = std::string(t->type == "int" ? "an " : "a ") + t->type + " field, which cannot equal " +
            quote_if_needed(c.value_text) + " (" + e.what() + ")";
    return k;
  }
  k.expected = c.ref->text + " = " + describe_value(expected);
  k.ok = values_equal(t->value, expected);
  k.got = describe_value(t->value);
  return k;
}

void parse_ref_text(Command& c, const Args& a, const ParseContext& ctx) {
  c.ref = parse_reference(a[1], ctx.registry);
  c.text = a[2];
}

Check check_text(Runner& r, const Command& c) {
  Check k;
  k.expected = "text " + quoted(c.text) + " on " + c.ref->text;
  std::string error;
  auto t = r.resolve(*c.ref, error);
  engine::Text* text = nullptr;
  // A reference to a Text component is used directly. Otherwise, for another component too, the
  // Text on the same object is looked for.
  if (t && t->component) text = dynamic_cast<engine::Text*>(t->component);
  if (t && !text && t->object) text = t->object->get_component<engine::Text>();
  if (!t) {
    k.got = error;
  } else if (!text) {
    k.got = t->object ? "no Text on " + t->object->path() : "null";
  } else {
    k.ok = text->text() == c.text;
    k.got = quoted(text->text());
  }
  return k;
}

Check check_log(Runner&, const Command& c) {
  // The three values are whether the check passed, what was expected and what was found.
  // check_no_log, check_scene and check_count fill them in the same order.
  return {engine::log::was_logged(c.text), "the log line " + quoted(c.text), "no such line"};
}

Check check_no_log(Runner&, const Command& c) {
  return {!engine::log::was_logged(c.text), "no log line " + quoted(c.text), "that line"};
}

void parse_scene_index(Command& c, const Args& a, const ParseContext&) {
  // The whole int range is accepted, not just the build list as in parse_launch, so a line may
  // expect -1.
  c.number = int_arg(a[1], INT32_MIN, INT32_MAX, "a scene index");
}

Check check_scene(Runner& r, const Command& c) {
  int scene = r.runtime().active_scene();
  return {scene == c.number, "scene " + std::to_string(c.number), "scene " + std::to_string(scene)};
}

Check check_opened(Runner& r, const Command& c) {
  Check k;
  k.expected = "an opened address starting with " + quoted(c.text);
  const auto& opened = r.runtime().addresses().opened();
  // One address starting with the text is enough, wherever it stands in the list.
  for (const std::string& a : opened) k.ok = k.ok || a.rfind(c.text, 0) == 0;
  if (opened.empty()) k.got = "no address opened";
  // Lists the addresses in order, quoted and joined with commas. With none opened the loop does
  // not run and the message above stays.
  for (const std::string& a : opened) k.got += (k.got.empty() ? "" : ", ") + quoted(a);
  return k;
}

void parse_count(Command& c, const Args& a, const ParseContext& ctx) {
  const engine::TypeInfo* t = ctx.registry.find(a[1]);
  if (!t) throw ScriptError("unknown type '" + a[1] + "'");
  // A registered type without a create function cannot be put on an object, so counting it would
  // make no sense.
  if (!t->create) throw ScriptError("'" + a[1] + "' is not a component type");
  c.text = a[1];
  c.number = int_arg(a[2], 0, INT32_MAX, "a count");
}

Check check_count(Runner& r, const Command& c) {
  int n = r.count(c.text);
  return {n == c.number, std::to_string(c.number) + " " + c.text, std::to_string(n)};
}

}  // namespace

// Built on the first call and unchanged after that, so pointers into it stay valid. Entries have
// either run (actions) or check (expectations), and `until` calls the check of its inner command.
// Commands without arguments leave parse out. The designated initializers must follow the order of
// the struct's members.
const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> table = {
      {.name = "prefs-clear", .when = When::AnyTime, .run = run_prefs_clear},
      {.name = "prefs-set", .args = "KEY INT", .when = When::AnyTime, .parse = parse_key_int,
       .run = run_prefs_set},
      {.name = "launch", .args = "[INDEX]", .when = When::Launches, .parse = parse_launch,
       .run = run_launch},
      {.name = "launch-file", .args = "SCENE", .when = When::Launches,
       .not_recordable = "a recording launches scenes of the build list only",
       .parse = parse_launch_file, .run = run_launch_file, .prepare = prepare_launch_file},
      {.name = "frames", .args = "N", .parse = parse_frames, .run = run_frames},
      {.name = "seconds", .args = "S", .parse = parse_seconds, .run = run_seconds},
      {.name = "until", .args = "EXPECTATION... within S", .parse = parse_until,
       .run = run_until},
      {.name = "call", .args = "REF.METHOD [INT]", .not_recordable = kDirect,
       .parse = parse_call, .run = run_call},
      {.name = "click", .args = "PATH", .parse = parse_ref, .run = run_click},
      {.name = "key", .args = "KEYNAME down|up", .parse = parse_key, .run = run_key},
      {.name = "tap", .args = "KEYNAME", .parse = parse_tap, .run = run_tap},
      {.name = "axis", .args = "NAME VALUE", .parse = parse_axis, .run = run_axis},
      {.name = "button", .args = "NAME down|up", .parse = parse_button, .run = run_button},
      {.name = "set-field", .args = "REF.FIELD VALUE", .not_recordable = kDirect,
       .parse = parse_set_field, .run = run_set_field},
      {.name = "place", .args = "REF X Y Z | REF at REF2", .not_recordable = kDirect,
       .parse = parse_place, .run = run_place},
      {.name = "set-active", .args = "REF true|false", .not_recordable = kDirect,
       .parse = parse_ref_bool, .run = run_set_active},
      {.name = "destroy", .args = "REF", .not_recordable = kDirect, .parse = parse_ref,
       .run = run_destroy},
      {.name = "pause-app", .run = run_pause_app},
      {.name = "resume-app", .run = run_resume_app},
      {.name = "dump", .args = "[REF]", .parse = parse_dump, .run = run_dump},
      {.name = "clear-log", .run = run_clear_log},
      {.name = "ads", .args = "NETWORK fill|nofill", .parse = parse_ads, .run = run_ads},
      {.name = "expect-pref", .args = "KEY INT", .parse = parse_key_int, .check = check_pref},
      {.name = "expect-no-pref", .args = "KEY", .parse = parse_text, .check = check_no_pref},
      {.name = "expect-active", .args = "REF true|false", .parse = parse_ref_bool,
       .check = check_active},
      {.name = "expect-enabled", .args = "REF true|false", .parse = parse_enabled,
       .check = check_enabled},
      {.name = "expect-field", .args = "REF.FIELD VALUE", .parse = parse_expect_field,
       .check = check_field},
      {.name = "expect-text", .args = "REF \"TEXT\"", .parse = parse_ref_text,
       .check = check_text},
      {.name = "expect-log", .args = "\"LINE\"", .parse = parse_text, .check = check_log},
      {.name = "expect-no-log", .args = "\"LINE\"", .parse = parse_text, .check = check_no_log},
      {.name = "expect-scene", .args = "INT", .parse = parse_scene_index, .check = check_scene},
      {.name = "expect-opened", .args = "\"ADDRESS-PREFIX\"", .parse = parse_text,
       .check = check_opened},
      {.name = "expect-count", .args = "TYPE INT", .parse = parse_count, .check = check_count},
  };
  return table;
}

// Matches the whole name exactly and returns null for an unknown one. The pointer refers to the
// static table, so callers may keep it.
const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& spec : commands())
    if (spec.name == name) return &spec;
  return nullptr;
}

}  // namespace app::scenario
