// Scene files through the registry: building, references, errors that say where, copies,
// saving, and scene swaps at once or in the background.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "../core/recorder.h"
#include "engine/core/log.h"
#include "engine/scene/method_binding.h"

namespace {

using engine::Json;
using test::Recorder;

// Holds the three kinds of reference a scene file can give a component here: a handler bound to a
// target, a list of objects and a pointer to one component. The tests use it to check how ids in
// the file become live pointers.
class Caller : public engine::Component {
 public:
  engine::MethodBinding on_press;
  std::vector<engine::GameObject*> items;
  Recorder* recorder = nullptr;
  static void reflect(engine::TypeBuilder<Caller>& t) {
    // The strings are the keys under "fields" in the scene texts below and the names quoted in
    // error messages, so renaming one means changing those texts and expected messages too.
    t.field("on_press", &Caller::on_press).field("items", &Caller::items).field("recorder", &Caller::recorder);
  }
};

// Its one field is given in the file as a material's name and ends up as a shared pointer, so
// comparing two painters' pointers shows whether they share a material.
class Painter : public engine::Component {
 public:
  std::shared_ptr<engine::Material> paint;
  static void reflect(engine::TypeBuilder<Painter>& t) { t.field("paint", &Painter::paint); }
};

class SceneFiles : public test::RuntimeFixture {
 protected:
  SceneFiles() {
    // gtest builds a fresh fixture for each test, so within one process these two names are added
    // to the global registry again and again.
    engine::Registry::global().add<Caller>("Caller");
    engine::Registry::global().add<Painter>("Painter");
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process reuse the same path, which the destructor clears between them.
    dir = std::filesystem::temp_directory_path() /
          ("pillion_scene_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  // For SceneSwaps this runs after its own members are destroyed, so its scene module is gone
  // before the files it was given are deleted.
  ~SceneFiles() override { std::filesystem::remove_all(dir); }
  std::filesystem::path write(const std::string& name, const Json& doc) {
    return write_text(name, doc.dump());
  }
  // Takes raw text so that tests can write files that are not valid JSON, which write() cannot
  // produce from a parsed document.
  std::filesystem::path write_text(const std::string& name, const std::string& text) {
    auto p = dir / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Opening it also empties an existing file, which the tests rely on when
    // they rewrite the same name.
    std::ofstream(p) << text;
    return p;
  }
  std::filesystem::path dir;
};

// Object 1 refers to object 2 before the file has described it, so references can only be resolved
// once both exist. The null in "items" must keep its place in the list, and the inactive child
// must still be built.
Json two_objects() {
  return Json::parse(R"({"objects": [
    {"id": 1, "name": "Panel", "tag": "pick", "position": [1, 2, 3], "components": [
      {"type": "Caller", "fields": {
        "on_press": {"target": {"ref": 2, "type": "Recorder"}, "method": "Add", "arg": 4},
        "items": [{"ref": 2}, null],
        "recorder": {"ref": 2}}}],
     "children": [{"id": 3, "name": "Child", "active": false}]},
    {"id": 2, "name": "Counter", "components": [{"type": "Recorder", "fields": {"count": 7}}]}
  ]})");
}

TEST_F(SceneFiles, BuildsObjectsWithForwardReferencesAndBindings) {
  auto roots = scenes.load_json(two_objects(), "two.json");
  ASSERT_EQ(roots.size(), 2u);
  auto* caller = roots[0]->get_component<Caller>();
  auto* counter = roots[1]->get_component<Recorder>();
  EXPECT_EQ(counter->count, 7);
  EXPECT_EQ(caller->recorder, counter);
  EXPECT_EQ(caller->items[0], roots[1]);
  EXPECT_EQ(caller->items[1], nullptr);
  EXPECT_EQ(roots[0]->tag(), "pick");
  EXPECT_FALSE(rt.find_by_path("/Panel/Child")->active_self());
  // The binding passes its stored argument 4 to the "Add" handler of object 2's Recorder, which
  // started at 7, hence 11 below.
  caller->on_press.call();
  EXPECT_EQ(counter->count, 11);
}

TEST_F(SceneFiles, LoadErrorsNameFileObjectPathAndField) {
  struct Case {
    const char* doc;
    const char* message_part;
  };
  // One mistake per document, so the message can only be about that one. In the 'Ad' document no
  // object declares id 1, yet the handler's name is the error expected; the 'ref 99' document
  // covers the missing object.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "bad.json: /A: unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [
          {"type": "Recorder", "fields": {"cuont": 1}}]}]}]})",
       "bad.json: /A/B: Recorder: unknown field 'cuont'"},
      {R"({"objects": [{"name": "A", "components": [
          {"type": "Recorder", "fields": {"count": "seven"}}]}]})",
       "bad.json: /A: Recorder: field 'count': expected int, got string"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Caller", "fields": {
          "on_press": {"target": {"ref": 1, "type": "Recorder"}, "method": "Ad"}}}]}]})",
       "bad.json: /A: Caller: field 'on_press': type Recorder has no handler 'Ad'"},
      {R"({"objects": [{"name": "A", "components": [
          {"type": "Caller", "fields": {"recorder": {"ref": 99}}}]}]})",
       "bad.json: /A: Caller: field 'recorder': no object with id 99"},
      {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
       "bad.json: /A: unknown object key 'positon'"},
  };
  for (const Case& c : cases) {
    // Only SceneError is caught: another exception type escapes and fails the test, so the loader
    // has to turn lower-level errors into its own type.
    try {
      scenes.load_json(Json::parse(c.doc), "bad.json");
      ADD_FAILURE() << "loaded: " << c.doc;
    } catch (const engine::SceneError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message_part));
    }
    // The same runtime serves the whole loop, so an object left by one failed load would also
    // spoil the check for the cases after it.
    EXPECT_TRUE(rt.roots().empty()) << "a failed load left objects behind: " << c.doc;
  }
  // Not JSON at all.
  auto p = dir / "broken.json";
  std::ofstream(p) << "{\"objects\": [";
  EXPECT_THROW(scenes.load_file(p), engine::SceneError);
}

// Scene texts that once crashed the loader (stack overflow in parsing, checking or quoting) or
// gave messages without the file's name or pages long.
std::string objects_nested(int levels) {
  // Every level opens an object and its "children" array, two levels of JSON, inside the outer
  // two. So 300 objects make 602 levels, under the 1024 limit, and reach the separate limit of 256
  // objects; 10,000 make 20,002 and stop at the first limit.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}
// The arrays sit inside six levels of JSON. With 300 of them the depth is 306, which parses but
// breaks the 256 limit on a field's value; 100,000 go past the 1024 limit on the whole text.
std::string field_nested(int levels) {
  return R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"count": )" +
         std::string(static_cast<size_t>(levels), '[') +
         std::string(static_cast<size_t>(levels), ']') + "}}]}]}";
}
// The first 0 is already in the opening text, so the loop starts at 1 and the array holds exactly
// the given number of elements when that is at least 1. Three would make a valid position.
std::string long_position(int elements) {
  std::string text = R"({"objects": [{"name": "A", "position": [0)";
  for (int i = 1; i < elements; ++i) text += ",0";
  return text + "]}]}";
}

TEST_F(SceneFiles, DamagedFilesAreRefusedWithAShortMessageNamingTheFile) {
  struct Case {
    const char* label;
    std::string text;
    std::string message_part;
  };
  // The labels stand in for the texts in failure output, since some texts are hundreds of
  // kilobytes long or more. 1e400 is correct JSON grammar but too big for a double, so it is
  // refused while parsing.
  const Case cases[] = {
      {"objects 10,000 deep", objects_nested(10000), "nested more than 1024 levels deep"},
      {"objects 300 deep", objects_nested(300), "objects nested more than 256 levels deep"},
      {"a value 100,000 arrays deep", field_nested(100000), "nested more than 1024 levels deep"},
      {"a value 300 arrays deep", field_nested(300),
       "/A: Recorder: field 'count': value nested more than 256 levels deep"},
      {"a position of 1,000,000 numbers", long_position(1000000),
       "/A: expected [x, y, z], got [0, 0, 0"},
      {"a number out of range", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "not valid JSON: "},
      {"a material that is not there",
       R"({"objects": [{"name": "A", "components": [{"type": "Painter", "fields": {"paint": "#abc"}}]}]})",
       "/A: Painter: field 'paint': no material named '#abc'"},
      {"cut short", R"({"objects": [{"name": "A", "compo)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    auto file = write_text("damaged.json", c.text);
    try {
      scenes.load_file(file);
      ADD_FAILURE() << "loaded: " << c.label;
    } catch (const engine::SceneError& e) {
      std::string message = e.what();
      // Searching backwards from position 0 can only match at the start, so this checks that the
      // message begins with the file's path.
      EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << c.label << ": " << message;
      EXPECT_THAT(message, ::testing::HasSubstr(c.message_part)) << c.label;
      // The limit covers the path as well as the quoted value, so a million-number position has to
      // be cut short in the message rather than printed whole.
      EXPECT_LT(message.size(), 600u) << c.label;
    }
    EXPECT_TRUE(rt.roots().empty()) << c.label;
  }
  // A folder where the file should be.
  std::filesystem::create_directories(dir / "folder.json");
  EXPECT_THAT(
      [&] { scenes.load_file(dir / "folder.json"); },
      ::testing::ThrowsMessage<engine::SceneError>(::testing::HasSubstr(
          (dir / "folder.json").string() + ": cannot read the scene file: Is a directory")));
}

TEST_F(SceneFiles, CopyRemapsReferencesInsideTheCopyAndKeepsOutsideOnes) {
  auto roots = scenes.load_json(Json::parse(R"({"objects": [
    {"id": 1, "name": "Car", "components": [{"type": "Caller", "fields": {
       "items": [{"ref": 2}, {"ref": 3}]}}],
     "children": [{"id": 2, "name": "Wheel", "components": [{"type": "Recorder", "fields": {"count": 3}}]}]},
    {"id": 3, "name": "Road"}]})"), "car.json");
  engine::GameObject* copy = rt.instantiate(*roots[0], engine::Vec3{5, 0, 0}, engine::Quat{});
  auto* c = copy->get_component<Caller>();
  EXPECT_EQ(copy->name(), "Car(Clone)");
  // A reference to an object inside the copied tree must move to the matching object of the copy;
  // if it still pointed at the original wheel, the two cars would share one.
  EXPECT_EQ(c->items[0], &copy->transform().child(0)->game_object());  // its own wheel
  EXPECT_EQ(c->items[1], roots[1]);                                     // the same road
  EXPECT_EQ(copy->transform().child(0)->game_object().get_component<Recorder>()->count, 3);
  EXPECT_FLOAT_EQ(copy->transform().position().x, 5);
}

TEST_F(SceneFiles, SaveThenLoadKeepsEveryField) {
  auto roots = scenes.load_json(two_objects(), "two.json");
  roots[1]->get_component<Recorder>()->label = "changed";
  // Changed after loading, so the later check on the label passes only if saving reads the live
  // component and not the text it was loaded from.
  Json saved = scenes.save_roots(rt.roots());
  // Loops over a copy of the list, because destroying a root changes the runtime's own list during
  // the loop.
  for (auto* r : std::vector<engine::GameObject*>(rt.roots())) rt.destroy_immediate(r);
  auto again = scenes.load_json(saved, "saved.json");
  // Saving what was just loaded must give the same JSON again, which compares the whole document,
  // including references and fields not checked one by one.
  EXPECT_EQ(scenes.save_roots(rt.roots()), saved);
  EXPECT_EQ(again[1]->get_component<Recorder>()->label, "changed");
  EXPECT_EQ(again[0]->get_component<Caller>()->on_press.arg, 4);
}

TEST_F(SceneFiles, SaveWritesEveryMaterialInUseEvenPrivateCopiesWithTheSameName) {
  auto roots = scenes.load_json(Json::parse(R"({
    "materials": {"Rider": {"color": [1, 0, 0, 1]}},
    "objects": [{"name": "A", "components": [{"type": "Painter", "fields": {"paint": "Rider"}}]},
                {"name": "B", "components": [{"type": "Painter", "fields": {"paint": "Rider"}}]},
                {"name": "C", "components": [{"type": "Painter", "fields": {"paint": "Rider"}}]}]})"),
                                "paint.json");
  // A and B each get a private copy of the shared material under the same name, as a renderer's
  // own instance would; C keeps the shared one.
  for (int i = 0; i < 2; ++i) {
    // A reference to the component's own pointer, so the assignment below swaps the material the
    // component holds. Changing the colour without first making a copy would recolour all three
    // painters.
    auto& p = roots[static_cast<size_t>(i)]->get_component<Painter>()->paint;
    p = std::make_shared<engine::Material>(*p);
    p->name = "Rider (Instance)";
    p->color = engine::Color(0, i == 0 ? 1.0f : 0.5f, 0, 1);
  }
  // Both private copies carry the same name while "materials" is keyed by name, so the save has to
  // tell them apart; otherwise one green would replace the other on reloading.
  Json saved = scenes.save_roots(rt.roots());
  for (auto* r : std::vector<engine::GameObject*>(rt.roots())) rt.destroy_immediate(r);
  auto again = scenes.load_json(saved, "saved.json");
  auto paint = [&](size_t i) { return again[i]->get_component<Painter>()->paint; };
  EXPECT_FLOAT_EQ(paint(0)->color.g, 1.0f);
  EXPECT_FLOAT_EQ(paint(1)->color.g, 0.5f);
  EXPECT_FLOAT_EQ(paint(2)->color.r, 1.0f);
  EXPECT_NE(paint(0), paint(1));
}

// Adds a scene system with two scenes, numbered by their place in the list: 0 is the menu with one
// persistent object, 1 is the level. Tests rewrite level.json to change what scene 1 loads.
class SceneSwaps : public SceneFiles {
 protected:
  SceneSwaps() {
    auto menu = write("menu.json", Json::parse(R"({"objects": [
      {"name": "Menu", "components": [{"type": "Recorder", "fields": {"label": "menu"}}]},
      {"name": "Ads", "persistent": true, "components": [{"type": "Recorder", "fields": {"label": "ads"}}]}]})"));
    auto level = write("level.json", Json::parse(R"({"objects": [
      {"name": "Level", "components": [{"type": "Recorder", "fields": {"label": "level"}}]}]})"));
    swap_scenes = std::make_unique<engine::SceneSystem>(rt, std::vector<std::filesystem::path>{menu, level});
  }
  // Held by pointer so that a test can destroy the module while the runtime lives on.
  std::unique_ptr<engine::SceneSystem> swap_scenes;
};

TEST_F(SceneSwaps, LoadSwapsAtTheNextFrameAndKeepsPersistentObjects) {
  rt.load_scene_now(0);
  EXPECT_EQ(rt.active_scene(), 0);
  frames(1);
  // Only asks for the swap; the change happens in the next frame, unlike load_scene_now, which has
  // swapped by the time it returns.
  rt.load_scene(1);
  EXPECT_EQ(rt.active_scene(), 0);  // not before the frame ends
  frames(1);
  EXPECT_EQ(rt.active_scene(), 1);
  EXPECT_EQ(rt.find("Menu"), nullptr);
  EXPECT_NE(rt.find("Ads"), nullptr);
  EXPECT_NE(rt.find("Level"), nullptr);
  EXPECT_THAT(only("menu."), ::testing::Contains("menu.on_destroy"));
}

TEST_F(SceneSwaps, BackgroundLoadReportsProgressAndSwapsWhenReady) {
  rt.load_scene_now(0);
  auto load = rt.load_scene_async(1);
  EXPECT_FALSE(load->is_done());
  EXPECT_LE(load->progress(), 0.9f);
  // The bound makes a load that never finishes fail the checks below instead of hanging the test.
  for (int i = 0; i < engine::Runtime::kHeadlessAsyncFrames + 1 && !load->is_done(); ++i) frames(1);
  EXPECT_TRUE(load->is_done());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(rt.active_scene(), 1);
}

// A swap builds the new scene whole before the old one goes: any failure, found while checking
// or only while building, is logged and leaves the old scene running.
TEST_F(SceneSwaps, ABrokenSceneLeavesTheOldSceneRunning) {
  struct Case {
    const char* label;
    std::string text;
    std::string message_part;
  };
  const Case cases[] = {
      {"a bad value type",
       R"({"objects": [{"name": "L", "components": [{"type": "Recorder", "fields": {"count": "big"}}]}]})",
       "level.json: /L: Recorder: field 'count': expected int, got string"},
      {"a reference to nothing",
       R"({"objects": [{"name": "L", "children": [{"name": "C", "components": [
           {"type": "Caller", "fields": {"recorder": {"ref": 99}}}]}]}]})",
       "level.json: /L/C: Caller: field 'recorder': no object with id 99"},
      {"an unknown handler",
       R"({"objects": [{"id": 1, "name": "L", "components": [{"type": "Recorder"}, {"type": "Caller",
           "fields": {"on_press": {"target": {"ref": 1, "type": "Recorder"}, "method": "Ad"}}}]}]})",
       "level.json: /L: Caller: field 'on_press': type Recorder has no handler 'Ad'"},
      {"an unknown type", R"({"objects": [{"name": "L", "components": [{"type": "Nope"}]}]})",
       "level.json: /L: unknown component type 'Nope'"},
      {"cut short", R"({"objects": [{"name": "L", "compo)", "level.json: not valid JSON"},
      {"objects 10,000 deep", objects_nested(10000), "level.json: JSON nested more than"},
  };
  rt.load_scene_now(0);
  frames(1);
  // The six cases run twice against the same menu scene, which therefore has to survive twelve
  // failed swaps in a row.
  for (bool background : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (background ? " (background load)" : ""));
      write_text("level.json", c.text);
      // The journal and the captured log are emptied before each attempt; otherwise an update or
      // message from an earlier case could satisfy the checks below.
      test::journal().clear();
      engine::log::clear_captured();
      std::shared_ptr<engine::SceneLoad> load;
      if (background) {
        load = rt.load_scene_async(1);
        // One frame beyond the headless loading time, so the attempt has ended and failed() gives
        // its final result.
        frames(engine::Runtime::kHeadlessAsyncFrames + 1);
        EXPECT_TRUE(load->failed());
      } else {
        rt.load_scene(1);
        frames(1);
      }
      EXPECT_EQ(rt.active_scene(), 0);
      EXPECT_NE(rt.find("Menu"), nullptr);
      EXPECT_EQ(rt.find("L"), nullptr);
      EXPECT_THAT(only("menu."), ::testing::Not(::testing::Contains("menu.on_destroy")));
      // The journal was cleared just before these frames, so an update in it shows that the menu
      // kept running during or after the failed attempt.
      EXPECT_THAT(only("menu."), ::testing::Contains("menu.update"));  // still running
      EXPECT_THAT(engine::log::captured(),
                  ::testing::Contains(::testing::HasSubstr(c.message_part)));
    }
  }
}

TEST_F(SceneSwaps, ABrokenSceneFileIsLoggedAndTheGameGoesOn) {
  write("level.json", Json::parse(R"({"objects": [{"name": "L", "components": [{"type": "Nope"}]}]})"));
  rt.load_scene_now(0);
  // Here the failure must not reach the caller as an exception, since nothing catches one;
  // load_scene_now, by contrast, throws it.
  rt.load_scene(1);
  frames(1);
  EXPECT_EQ(rt.active_scene(), 0);
  EXPECT_NE(rt.find("Menu"), nullptr);
}

// The game reads its first scene on the scene worker while its window opens; load_scene_now
// then builds what was read, or throws what reading it threw.
TEST_F(SceneSwaps, ASceneReadAheadIsBuiltByTheLoadOfThatScene) {
  rt.read_scene_ahead(1);
  rt.load_scene_now(1);
  EXPECT_EQ(rt.active_scene(), 1);
  EXPECT_NE(rt.find("Level"), nullptr);
  frames(1);
  EXPECT_THAT(only("level."), ::testing::Contains("level.update"));
}

TEST_F(SceneSwaps, AReadAheadOfAnotherSceneIsDroppedNotKept) {
  rt.read_scene_ahead(1);
  rt.load_scene_now(0);
  EXPECT_EQ(rt.active_scene(), 0);
  EXPECT_NE(rt.find("Menu"), nullptr);
  // What was read ahead is stale now: the next load of scene 1 reads the file as it is.
  write("level.json", Json::parse(R"({"objects": [{"name": "Changed"}]})"));
  // Had the earlier read been kept, this would build "Level" from the old text although the file
  // now holds "Changed".
  rt.load_scene_now(1);
  EXPECT_NE(rt.find("Changed"), nullptr);
  EXPECT_EQ(rt.find("Level"), nullptr);
}

TEST_F(SceneSwaps, AReadAheadThrowsWhatTheLoadWouldHaveThrown) {
  const std::string broken[] = {
      R"({"objects": [{"name": "L", "compo)",                                         // parse
      R"({"objects": [{"name": "L", "components": [{"type": "Nope"}]}]})",             // check
      R"({"objects": [{"name": "L", "components": [{"type": "Recorder", "fields": {"count": "big"}}]}]})"};
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    write_text("level.json", text);
    auto message_of = [&](bool ahead) {
      // Outside the try block on purpose of the check: reading ahead must not throw by itself, and
      // its error has to wait for load_scene_now.
      if (ahead) rt.read_scene_ahead(1);
      try {
        rt.load_scene_now(1);
      } catch (const engine::SceneError& e) {
        return std::string(e.what());
      }
      return std::string("(nothing thrown)");
    };
    // The direct load runs first and gives the reference message; the read-ahead must then fail
    // with exactly the same text, not merely a similar one.
    const std::string direct = message_of(false);
    EXPECT_THAT(direct, ::testing::HasSubstr("level.json"));
    EXPECT_EQ(message_of(true), direct);
    // No scene has loaded successfully in this test, so the index must still be at its "none"
    // value after both failures.
    EXPECT_EQ(rt.active_scene(), -1);
  }
}

TEST_F(SceneSwaps, TheSceneModuleGoingAwayWaitsForAReadAhead) {
  rt.read_scene_ahead(1);
  // The read may still be running on the worker at this point, so destroying the module has to
  // wait for it to finish.
  swap_scenes.reset();  // its prepare must not run on a freed module (ASan's build sees it)
  // With the module gone, the load must fail as a misuse of the runtime and not build the scene
  // that was read ahead.
  EXPECT_THROW(rt.load_scene_now(1), std::logic_error);
}

}  // namespace
