// Skinned models without GL: poses of a small skeleton against values worked by hand, the
// crossfade between clips, the Animator's choice of clip, damaged skins refused by name, and the
// passenger's walk keeping its feet where they touch the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "tests/support/base64.h"
#include "engine/render/components.h"
#include "engine/render/model_data.h"
#include "engine/render/skin.h"

namespace engine {
namespace {

constexpr float kHalf = 0.70710678f;

glm::quat about_z(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// Two joints in glTF axes: a root at the origin and a child one unit above it; both turn 90°
// about z over the clip "Bend" (one second).
struct TwoJoints {
  Skeleton skeleton;
  Clip bend;
  TwoJoints(Interpolation interpolation = Interpolation::Linear, bool loop = false) {
    Joint root;
    Joint child;
    child.parent = 0;
    child.rest.translation = {0, 1, 0};
    child.inverse_bind = glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0));
    skeleton.joints = {root, child};
    bend.name = "Bend";
    bend.duration = 1;
    bend.loop = loop;
    for (int j = 0; j < 2; ++j) {
      Channel ch;
      ch.joint = j;
      ch.path = ChannelPath::Rotation;
      ch.interpolation = interpolation;
      ch.times = {0, 1};
      glm::quat q = about_z(90);
      ch.values = {0, 0, 0, 1, q.x, q.y, q.z, q.w};
      bend.channels.push_back(ch);
    }
  }
  // Where the child's vertex at bind position (0, 2, 0) (glTF axes) is drawn, in game axes.
  glm::vec3 child_vertex(const std::vector<JointPose>& pose) const {
    std::vector<glm::mat4> m;
    joint_matrices(skeleton, pose, m);
    // Game axes mirror glTF's x.
    return glm::vec3(m[1] * glm::vec4(-0.0f, 2, 0, 1));
  }
};

void expect_near(glm::vec3 got, glm::vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(SkinPose, TwoJointsAtClipTimesMatchHandWorkedValues) {
  // Worked by hand: the child's turn takes (0, 1) from its joint to (-sin a, cos a); one unit
  // up the root; the root's turn; then x mirrored into the game's axes.
  const float s = kHalf;
  struct Case {
    const char* what;
    float time;
    Interpolation interpolation;
    bool loop;
    glm::vec3 want;
  };
  const Case cases[] = {
      {"rest at the first key", 0.0f, Interpolation::Linear, false, {0, 2, 0}},
      {"halfway: 45 degrees each", 0.5f, Interpolation::Linear, false, {s + 1, s, 0}},
      {"the last key: 90 degrees each", 1.0f, Interpolation::Linear, false, {1, -1, 0}},
      {"past the end of a clip that holds", 1.5f, Interpolation::Linear, false, {1, -1, 0}},
      {"before the start holds the first key", -0.5f, Interpolation::Linear, false, {0, 2, 0}},
      {"a looping clip wraps round", 1.5f, Interpolation::Linear, true, {s + 1, s, 0}},
      {"a step key holds until the next", 0.5f, Interpolation::Step, false, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    TwoJoints t(c.interpolation, c.loop);
    std::vector<JointPose> pose = rest_pose(t.skeleton);
    sample_clip(t.bend, c.time, pose);
    expect_near(t.child_vertex(pose), c.want, c.what);
  }
}

TEST(SkinPose, BlendWeightsMoveBetweenTwoPoses) {
  TwoJoints t;
  const float s = kHalf;
  struct Case {
    float weight;
    glm::vec3 want;
  };
  const Case cases[] = {{0.0f, {0, 2, 0}}, {0.5f, {s + 1, s, 0}}, {1.0f, {1, -1, 0}},
                        {2.0f, {1, -1, 0}}};  // weights past 1 are held at 1
  for (const Case& c : cases) {
    std::vector<JointPose> rest = rest_pose(t.skeleton);
    std::vector<JointPose> bent = rest_pose(t.skeleton);
    sample_clip(t.bend, 1.0f, bent);
    blend_poses(rest, bent, c.weight);
    expect_near(t.child_vertex(rest), c.want, "weight " + std::to_string(c.weight));
  }
}

// --- the Animator ---------------------------------------------------------------------------

TEST(AnimatorChoice, ClipsChosenFromTheParametersAndTheGroundSpeed) {
  struct Case {
    const char* what;
    bool grounded, seated;
    float ground_speed;  // metres a second
    const char* move_speed_name;  // a float the game sets (null: none)
    float move_speed;
    const char* want;
  };
  const Case cases[] = {
      {"standing, nothing set", false, false, 0, nullptr, 0, "Idle"},
      {"the passenger walking", true, false, 0.4f, "MoveSpeed", 1, "Walk"},
      {"the bystander walking sets Grounded only", true, false, 0.5f, nullptr, 0, "Walk"},
      {"MoveSpeed 0 holds the character still", true, false, 0.4f, "MoveSpeed", 0, "Idle"},
      {"the idle bystander's speed 0", true, false, 0.4f, "speed", 0, "Idle"},
      {"off the ground", false, false, 0.4f, "MoveSpeed", 1, "Idle"},
      {"arrived: MoveSpeed still set, no longer moving", true, false, 0, "MoveSpeed", 1, "Idle"},
      {"seated whatever else", true, true, 0.4f, "MoveSpeed", 1, "Seated"},
  };
  for (const Case& c : cases) {
    Animator a;
    a.seated = c.seated;
    a.set_bool("Grounded", c.grounded);
    if (c.move_speed_name) a.set_float(c.move_speed_name, c.move_speed);
    // Two seconds of frames at 60 a second, moving at the ground speed.
    for (int i = 0; i < 120; ++i) a.advance(1.0f / 60, c.ground_speed / 60);
    EXPECT_EQ(a.state, c.want) << c.what;
    EXPECT_EQ(a.current().state, c.want) << c.what;
  }
}

TEST(AnimatorChoice, AChangeOfClipCrossfadesOverAFifthOfASecond) {
  Animator a;
  a.set_bool("Grounded", true);
  a.advance(0.05f, 0);
  ASSERT_EQ(a.state, "Idle");
  EXPECT_EQ(a.blend(), 1.0f) << "the first state starts whole";
  // Start walking: the ground speed passes the walking threshold within a frame or two.
  int frames = 0;
  while (a.state != "Walk" && frames < 30) a.advance(0.01f, 0.004f), ++frames;
  ASSERT_EQ(a.state, "Walk");
  EXPECT_EQ(a.previous().state, "Idle");
  struct Step {
    float seconds_since_switch;
    float weight;
  };
  const Step steps[] = {{0.01f, 0.05f}, {0.05f, 0.25f}, {0.1f, 0.5f}, {0.15f, 0.75f},
                        {0.2f, 1.0f}, {0.3f, 1.0f}};
  float at = 0.01f;  // the switching frame counted its own step
  for (const Step& s : steps) {
    while (at < s.seconds_since_switch - 1e-4f) a.advance(0.01f, 0.004f), at += 0.01f;
    EXPECT_NEAR(a.blend(), s.weight, 1e-3f) << s.seconds_since_switch << " s after the switch";
  }
  EXPECT_TRUE(a.previous().state.empty()) << "the clip faded out is dropped";
  // The walk advances with the distance walked, the idle with time.
  EXPECT_NEAR(a.current().distance, 0.004f * (0.3f / 0.01f), 1e-3f);
}

TEST(AnimatorChoice, TheClipControllerPlaysTheStateItIsGivenOnce) {
  Animator door;
  door.controller = Animator::Controller::Clip;
  door.state = "Open";
  for (int i = 0; i < 10; ++i) door.advance(0.1f, 0);
  EXPECT_EQ(door.current().state, "Open");
  EXPECT_NEAR(door.current().time, 1.0f, 1e-4f);
  EXPECT_EQ(door.blend(), 1.0f);
}

TEST(AnimatorPose, ACrossfadedPoseIsTheBlendOfItsTwoClips) {
  TwoJoints t;
  Clip rest_clip;
  rest_clip.name = "Idle";
  std::vector<Clip> clips = {rest_clip, t.bend};
  Animator a;
  a.controller = Animator::Controller::Clip;
  a.state = "Idle";
  a.advance(0.1f, 0);
  a.play("Bend");
  // 0.1 s into the fade (half weight) and, at five times the speed, halfway through "Bend":
  // its joints at 45 degrees, blended half with the idle's rest.
  a.speed = 5;
  a.advance(0.1f, 0);
  std::vector<JointPose> pose, scratch;
  animator_pose(t.skeleton, clips, &a, pose, scratch);
  std::vector<JointPose> want = rest_pose(t.skeleton);
  for (JointPose& p : want) p.rotation = about_z(22.5f);
  expect_near(t.child_vertex(pose), t.child_vertex(want), "half of 45 degrees");
  // A state the model has no clip for plays its idle (here the rest pose).
  a.play("Seated");
  for (int i = 0; i < 5; ++i) a.advance(0.1f, 0);
  animator_pose(t.skeleton, clips, &a, pose, scratch);
  expect_near(t.child_vertex(pose), {0, 2, 0}, "no Seated clip");
}

// In a running scene: a walker's animator measures its object's motion, and a door's animator
// swings its object open once it is enabled (as the container's trigger enables it).
TEST(AnimatorInAScene, AWalkerWalksAndADoorSwingsOpenOnceEnabled) {
  Runtime rt;
  GameObject* walker = rt.create_object("Walker");
  auto* walk = walker->add_component<Animator>();
  walk->set_bool("Grounded", true);
  walk->faces_motion = true;
  GameObject* door = rt.create_object("Door");
  door->transform().set_local_position({1, 0, 2});
  auto* hinge = door->add_component<Animator>();
  hinge->controller = Animator::Controller::Clip;
  hinge->state = "Open";
  hinge->moves_object = true;
  hinge->to_position = {1, 0, 2};
  hinge->to_rotation = {0, -90, 0};
  hinge->move_seconds = 1;
  hinge->set_enabled(false);
  // Walking along +x: the walker turns from +z to face it (90 degrees in a third of a second).
  for (int i = 0; i < 30; ++i) {
    walker->transform().set_position({0.5f * static_cast<float>(i) / 60, 0, 0});
    rt.frame();
  }
  EXPECT_EQ(walk->state, "Walk");
  EXPECT_NEAR(walk->ground_speed(), 0.5f, 0.05f);
  EXPECT_NEAR(walker->transform().rotation().euler_angles().y, 90, 0.5f);
  EXPECT_TRUE(approximately_equal(door->transform().local_rotation().euler_angles(), {0, 0, 0}))
      << "a disabled door stays shut";
  hinge->set_enabled(true);
  for (int i = 0; i < 30; ++i) rt.frame();
  EXPECT_NEAR(door->transform().local_rotation().euler_angles().y, 360 - 45, 0.5f)
      << "halfway through its swing";
  for (int i = 0; i < 60; ++i) rt.frame();
  EXPECT_NEAR(door->transform().local_rotation().euler_angles().y, 360 - 90, 0.01f);
  EXPECT_TRUE(approximately_equal(door->transform().local_position(), {1, 0, 2}));
  // Standing still, the walker goes back to idle.
  for (int i = 0; i < 60; ++i) rt.frame();
  EXPECT_EQ(walk->state, "Idle");
}

// --- the model loader -----------------------------------------------------------------------


// A triangle skinned to a two-joint skin with one clip, as a glTF document to damage.
nlohmann::json skinned_triangle(int joint_count = 2) {
  std::vector<unsigned char> buf;
  auto put = [&](const void* p, size_t n) {
    size_t at = buf.size();
    buf.resize(at + n);
    std::memcpy(buf.data() + at, p, n);
    return at;
  };
  const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint8_t joints[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::vector<float> ibm;
  for (int j = 0; j < joint_count; ++j)
    for (int i = 0; i < 16; ++i) ibm.push_back(i % 5 == 0 ? 1.0f : 0.0f);
  const float times[] = {0, 1};
  const float rot[] = {0, 0, 0, 1, 0, 0, kHalf, kHalf};
  size_t o_pos = put(pos, sizeof pos), o_j = put(joints, sizeof joints),
         o_w = put(weights, sizeof weights), o_ibm = put(ibm.data(), ibm.size() * 4),
         o_t = put(times, sizeof times), o_r = put(rot, sizeof rot);
  auto view = [&](size_t off, size_t len) {
    return nlohmann::json{{"buffer", 0}, {"byteOffset", off}, {"byteLength", len}};
  };
  nlohmann::json nodes = {{{"mesh", 0}, {"skin", 0}}};
  nlohmann::json joint_list = nlohmann::json::array();
  for (int j = 0; j < joint_count; ++j) {
    nlohmann::json n = {{"name", "j" + std::to_string(j)}, {"translation", {0, j ? 1 : 0, 0}}};
    if (j + 1 < joint_count) n["children"] = {j + 2};
    nodes.push_back(n);
    joint_list.push_back(j + 1);
  }
  return {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0, 1}}}}},
      {"nodes", nodes},
      {"skins", {{{"joints", joint_list}, {"inverseBindMatrices", 3}}}},
      {"meshes",
       {{{"primitives",
          {{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 1}, {"WEIGHTS_0", 2}}}}}}}}},
      {"animations",
       {{{"name", "Idle"},
         {"samplers", {{{"input", 4}, {"output", 5}, {"interpolation", "LINEAR"}}}},
         {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}}}},
      {"buffers",
       {{{"byteLength", buf.size()},
         {"uri", "data:application/octet-stream;base64," + test::base64(buf)}}}},
      {"bufferViews",
       {view(o_pos, sizeof pos), view(o_j, sizeof joints), view(o_w, sizeof weights),
        view(o_ibm, ibm.size() * 4), view(o_t, sizeof times), view(o_r, sizeof rot)}},
      {"accessors",
       {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
         {"min", {0, 0, 0}}, {"max", {1, 1, 0}}},
        {{"bufferView", 1}, {"componentType", 5121}, {"count", 3}, {"type", "VEC4"}},
        {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC4"}},
        {{"bufferView", 3}, {"componentType", 5126}, {"count", joint_count}, {"type", "MAT4"}},
        {{"bufferView", 4}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}},
        {{"bufferView", 5}, {"componentType", 5126}, {"count", 2}, {"type", "VEC4"}}}},
  };
}

class SkinFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("pillion_skin_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path write(const std::string& name, const nlohmann::json& doc) {
    auto file = dir / name;
    std::ofstream(file) << doc.dump();
    return file;
  }
};

TEST_F(SkinFiles, ASoundSkinLoadsWithItsJointsAndClip) {
  ModelData m = load_gltf(write("sound.gltf", skinned_triangle()));
  ASSERT_TRUE(m.skinned());
  ASSERT_EQ(m.skeleton.joints.size(), 2u);
  EXPECT_EQ(m.skeleton.joints[1].parent, 0);
  ASSERT_EQ(m.parts.size(), 1u);
  ASSERT_EQ(m.parts[0].skin.size(), 3u);
  EXPECT_EQ(m.parts[0].skin[1].joints[0], 1);
  ASSERT_EQ(m.clips.size(), 1u);
  EXPECT_EQ(m.clips[0].name, "Idle");
  EXPECT_FLOAT_EQ(m.clips[0].duration, 1.0f);
}

TEST_F(SkinFiles, DamagedSkinsAndClipsAreRefusedNamingTheFile) {
  struct Case {
    const char* what;
    std::function<nlohmann::json()> make;
    const char* message;
  };
  const Case cases[] = {
      {"too many joints", [] { return skinned_triangle(kMaxJoints + 1); },
       "49 joints, more than the 48"},
      {"a vertex's joint past the skin",
       [] {
         auto d = skinned_triangle();
         d["skins"][0]["joints"] = {1};
         d["accessors"][3]["count"] = 1;
         return d;
       },
       "names a joint the skin does not have"},
      {"too few inverse bind matrices",
       [] {
         auto d = skinned_triangle();
         d["accessors"][3]["count"] = 1;
         return d;
       },
       "inverse bind matrices"},
      {"key times that fall",
       [] {
         auto d = skinned_triangle();
         // Read the two times backwards: the view starts at the second key.
         d["bufferViews"][4]["byteOffset"] = d["bufferViews"][4]["byteOffset"].get<int>() + 4;
         d["bufferViews"][4]["byteLength"] = 8;
         return d;
       },
       "animation 'Idle'"},
      {"key values that do not match the times",
       [] {
         auto d = skinned_triangle();
         d["accessors"][5]["count"] = 1;
         return d;
       },
       "key values do not match"},
      {"a skin index past the skins",
       [] {
         auto d = skinned_triangle();
         d["nodes"][0]["skin"] = 7;
         return d;
       },
       "skin index is out of range"},
      {"joints without weights",
       [] {
         auto d = skinned_triangle();
         d["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0");
         return d;
       },
       "no JOINTS_0 or WEIGHTS_0"},
      {"an accessor past the file's",
       [] {
         auto d = skinned_triangle();
         d["animations"][0]["samplers"][0]["output"] = 40;
         return d;
       },
       "index"},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto file = write("damaged_" + std::to_string(n++) + ".gltf", c.make());
    try {
      load_gltf(file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(file.string()), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
    }
  }
}

// --- the passenger's walk -------------------------------------------------------------------

// The people walk forward (+z) at the speeds the game walks them: the passenger at the pickup's
// and the drop-off's, the bystanders at a route walker's 1 m/s and a straight-ahead walker's
// 0.015 m a frame at 60 frames a second. While a shoe is on the ground, it stays where it
// touched down.
TEST(PeopleWalk, FeetStayWhereTheyTouchTheGroundAtTheWalkingSpeeds) {
  struct Case {
    const char* model;
    float speed;
  };
  const Case cases[] = {{"passenger", 0.4f},   {"passenger", 0.3f},   {"bystander_0", 1.0f},
                        {"bystander_0", 0.9f}, {"bystander_5", 1.0f}, {"bystander_5", 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const float speed = c.speed;
    ModelData m = load_gltf(std::filesystem::path(PILLION_ASSETS_DIR) / "models" /
                            (std::string(c.model) + ".gltf"));
    const Clip* walk = find_clip(m.clips, "Walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_GT(walk->ground_speed, 0);
    // Steps of a length for the speed: neither a shuffle nor a stride.
    const float steps_a_minute = 60 * speed / (walk->duration * walk->ground_speed / 2);
    EXPECT_GT(steps_a_minute, 50) << speed << " m/s";
    EXPECT_LT(steps_a_minute, 130) << speed << " m/s";
    for (const char* foot : {"LeftFoot", "RightFoot"}) {
      int joint = -1;
      for (size_t j = 0; j < m.skeleton.joints.size(); ++j)
        if (m.skeleton.joints[j].name == foot) joint = static_cast<int>(j);
      ASSERT_GE(joint, 0) << foot;
      std::vector<Vec3> shoe;
      for (const ModelPart& part : m.parts)
        for (size_t v = 0; v < part.skin.size(); ++v)
          if (part.skin[v].joints[0] == joint) shoe.push_back(part.mesh.vertices[v].position);
      ASSERT_FALSE(shoe.empty());
      // Two cycles in 1/120 s frames: the Animator's distance drives the clip as in the game.
      Animator a;
      a.set_bool("Grounded", true);
      a.set_float("MoveSpeed", 1);
      const float dt = 1.0f / 120;
      float walked = 0, planted_at = 0, planted_for = 0, longest = 0, worst_slide = 0,
            lowest = 1;
      bool planted = false;
      std::vector<JointPose> pose, scratch;
      std::vector<glm::mat4> mats;
      const float cycle = walk->duration * walk->ground_speed / speed;
      for (float t = 0; t < 3 * cycle; t += dt) {
        a.advance(dt, speed * dt);
        walked += speed * dt;
        if (a.current().state != "Walk" || a.blend() < 1.0f) continue;
        animator_pose(m.skeleton, m.clips, &a, pose, scratch);
        joint_matrices(m.skeleton, pose, mats);
        float min_y = 1e9f, mid_z = 0;
        for (Vec3 p : shoe) {
          glm::vec4 q = mats[static_cast<size_t>(joint)] * glm::vec4(p.x, p.y, p.z, 1);
          min_y = std::min(min_y, q.y);
          mid_z += q.z / static_cast<float>(shoe.size());
        }
        lowest = std::min(lowest, min_y);
        const float world_z = walked + mid_z;
        if (min_y < 0.002f) {
          if (!planted) planted = true, planted_at = world_z, planted_for = 0;
          planted_for += dt;
          longest = std::max(longest, planted_for);
          worst_slide = std::max(worst_slide, std::fabs(world_z - planted_at));
        } else {
          planted = false;
        }
      }
      EXPECT_LT(worst_slide, 0.01f) << foot << " at " << speed << " m/s slides";
      EXPECT_GT(longest, 0.4f * cycle) << foot << " at " << speed << " m/s is hardly down";
      EXPECT_GT(lowest, -0.005f) << foot << " at " << speed << " m/s sinks into the ground";
    }
  }
}

}  // namespace
}  // namespace engine
