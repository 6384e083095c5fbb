// Editor commands from a script, one a line, with no window: designers batch-edit scenes with
// it and tests drive the editor through it.
#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/core/number_text.h"
#include "engine/editor/editor.h"
#include "engine/scene/json_limits.h"

namespace engine {
namespace {

// Runs the editor's commands from text, without a window. run_editor_script reads the whole file,
// opens an Editor and passes each line that is neither blank nor a # comment to run_command, which
// takes the first word as the command and calls the matching Editor methods. Edits therefore enter
// the undo history like any others. The selection carries over from line to line, so the order of
// lines matters. The first failing command leaves its reason in the status, which is printed with
// the line number, and the run ends there.
constexpr size_t kMaxScriptBytes = 16u << 20;

// Returns a view into the caller's text, which must outlive it. A trailing carriage return is
// dropped too, so scripts with Windows line ends work.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word and what follows it.
std::pair<std::string_view, std::string_view> split_word(std::string_view s) {
  s = trim(s);
  size_t end = s.find_first_of(" \t");
  if (end == std::string_view::npos) return {s, {}};
  // Only the first gap splits: "set Light.intensity 0.8" gives "set" and "Light.intensity 0.8", so
  // paths and values keep their inner spaces.
  return {s.substr(0, end), trim(s.substr(end))};
}

// Wants exactly three finite numbers: "1 2" fails on the missing third word, and "1 2 3 4" fails
// because "4" is left over. On failure the output may be partly written.
bool parse_vec3(std::string_view args, Vec3& out) {
  for (int a = 0; a < 3; ++a) {
    auto [word, rest] = split_word(args);
    if (word.empty()) return false;
    if (!parse_float(word, out[a]) || !std::isfinite(out[a])) return false;
    args = rest;
  }
  return args.empty();
}

}  // namespace

bool Editor::run_command(std::string_view line) {
  // Plain variables, not a structured binding: the lambdas below capture them, which not every
  // compiler allows of a binding yet (clang before 16).
  const auto words = split_word(line);
  std::string_view command = words.first, args = words.second;
  // Returns false so that a caller can set the reason and leave in one statement.
  auto fail = [this](std::string reason) {
    status_ = std::move(reason);
    return false;
  };
  // Sets the status itself when nothing is selected, so callers just return false on null.
  auto need_selection = [&]() -> GameObject* {
    GameObject* sel = selected();
    if (!sel) fail(std::string(command) + ": nothing is selected (select PATH first)");
    return sel;
  };
  auto no_args = [&] {
    if (!args.empty()) return fail(std::string(command) + " takes nothing after it");
    return true;
  };

  if (command == "select") {
    if (args.empty()) return fail("select needs the object's path, e.g. select /City/Block1");
    GameObject* obj = runtime_.find_by_path(args);
    if (!obj) return fail("no object at " + std::string(args));
    select(obj);
    return true;
  }
  if (command == "set") {
    auto [field, value_text] = split_word(args);
    size_t dot = field.find('.');
    // Both sides of the first dot must have text. In "Light." the dot is at 5 and the size is 6,
    // so it is refused.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == field.size() || value_text.empty())
      return fail("set needs Type.field and a value, e.g. set Light.intensity 0.8");
    GameObject* sel = need_selection();
    if (!sel) return false;
    std::string type(field.substr(0, dot)), name(field.substr(dot + 1));
    Component* target = nullptr;
    // The first live component of the type is taken; a second one of the same type on the object
    // cannot be reached by this command.
    for (const auto& c : sel->components()) {
      const TypeInfo* info = c->destroyed() ? nullptr : registry().type_of(*c);
      if (info && info->name == type) {
        target = c.get();
        break;
      }
    }
    if (!target) return fail(sel->path() + " has no " + type + " component");
    const TypeInfo* info = registry().type_of(*target);
    if (!info->find_field(name)) return fail(type + " has no field '" + name + "'");
    // JSON, or a bare word as text (an enum's value name, a plain string).
    Json value = Json::parse(value_text, nullptr, false);
    // Text that is valid JSON is never taken as a bare word: 8 is a number, and a string of digits
    // has to be written "8" with its quotes.
    if (value.is_discarded()) value = std::string(value_text);
    if (nests_deeper_than(value, kMaxValueDepth)) return fail("the value nests too deep");
    return set_field(*target, name, value);
  }
  if (command == "move" || command == "rotate") {
    Vec3 v;
    if (!parse_vec3(args, v)) return fail(std::string(command) + " needs three numbers X Y Z");
    GameObject* sel = need_selection();
    if (!sel) return false;
    Transform& t = sel->transform();
    // The numbers replace the local position or rotation and are not added to it, so repeating the
    // same move changes nothing more.
    if (command == "move")
      set_local_pose(*sel, v, t.local_rotation(), t.local_scale());
    else
      set_local_pose(*sel, t.local_position(), Quat::euler(v), t.local_scale());
    return true;
  }
  if (command == "duplicate" || command == "delete") {
    if (!no_args()) return false;
    GameObject* sel = need_selection();
    if (!sel) return false;
    if (command == "delete") {
      delete_object(*sel);
      return true;
    }
    // The reason duplicate_object left is copied into fail's parameter before being stored again,
    // so it survives.
    return duplicate_object(*sel) != nullptr || fail(status_);
  }
  if (command == "add-object") {
    if (args.empty()) return fail("add-object needs a name");
    if (args.find('/') != std::string_view::npos) return fail("an object's name has no '/'");
    // The new object goes under the selection and becomes the selection, so adding A and then B
    // with nothing selected gives /A/B.
    add_object(std::string(args), selected());
    return true;
  }
  if (command == "add-component") {
    if (args.empty()) return fail("add-component needs a type");
    GameObject* sel = need_selection();
    if (!sel) return false;
    const TypeInfo* info = registry().find(args);
    if (!info || !info->create) return fail("no component type '" + std::string(args) + "'");
    return add_component(*sel, args) != nullptr;
  }
  if (command == "undo") return no_args() && undo();
  if (command == "redo") return no_args() && redo();
  if (command == "save") return no_args() && save();
  if (command.empty()) return true;
  return fail("unknown command '" + std::string(command) +
              "' (select, set, move, rotate, duplicate, delete, add-object, add-component, "
              "undo, redo, save)");
}

int run_editor_script(Runtime& runtime, SceneSystem& scenes, const std::filesystem::path& scene_file,
                      const std::filesystem::path& script_file, bool save_at_end, std::ostream& err) {
  std::ifstream in(script_file, std::ios::binary);
  if (!in) {
    err << "pillion editor: cannot read the script " << script_file.string() << std::endl;
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > kMaxScriptBytes) {
    err << script_file.string() << ": the script is larger than 16 MiB" << std::endl;
    return 1;
  }
  try {
    Editor editor(runtime, scenes, scene_file, nullptr);
    editor.open();
    std::istringstream lines(text);
    std::string line;
    // Counts skipped lines too, so the number reported matches the line in the script file.
    for (int n = 1; std::getline(lines, line); ++n) {
      std::string_view l = trim(line);
      if (l.empty() || l.front() == '#') continue;
      if (!editor.run_command(l)) {
        err << script_file.string() << ":" << n << ": " << editor.status() << std::endl;
        return 1;
      }
    }
    // Reached only when every command succeeded; after a failure nothing is written beyond what
    // the script's own save commands wrote.
    if (save_at_end && !editor.save()) {
      err << "pillion editor: " << editor.status() << std::endl;
      return 1;
    }
    return 0;
  } catch (const SceneError& e) {
    err << "pillion editor: the scene cannot be opened: " << e.what() << std::endl;
  } catch (const std::exception& e) {
    err << "pillion editor: " << e.what() << std::endl;
  }
  return 1;
}

}  // namespace engine
